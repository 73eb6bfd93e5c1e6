// The bridge's relay, injected into an isolated script world of the top frame. Page scripts
// cannot reach the message handler of this world; the relay adds the document's address as this
// world sees it, so the page has no say in where a call comes from.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers['@HANDLER@'];
  if (!handler) return;

  const respond = (id, answer) => {
    window.dispatchEvent(new CustomEvent('@RESPONSE_EVENT@', {
      detail: JSON.stringify({id, answer}),
    }));
  };

  window.addEventListener('@REQUEST_EVENT@', (event) => {
    // Requests are for the relay only; other listeners never see them.
    event.stopImmediatePropagation();
    const request = event.detail;
    if (typeof request !== 'string') return;
    let id;
    try {
      id = JSON.parse(request).id;
    } catch (_) {
      return;
    }
    if (typeof id !== 'string') return;
    const message = JSON.stringify({request, origin: location.origin, href: location.href});
    handler.postMessage(message).then(
        (answer) => {
          let parsed;
          try {
            parsed = JSON.parse(String(answer));
          } catch (_) {
            parsed = {ok: false, error: 'malformed answer from the shell'};
          }
          respond(id, parsed);
        },
        (error) => respond(id, {ok: false, error: String(error && error.message || error)}));
  }, true);
})();
