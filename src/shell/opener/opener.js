// The opener service's page script: a primary-button click on a link to another origin that
// would open a new window (target "_blank", or Ctrl or Shift held) is handed to the service
// instead of the web view.
(() => {
  'use strict';
  const internals = window.__TAURI_INTERNALS__;
  if (!internals || typeof internals.invoke !== 'function') return;
  const invoke = internals.invoke;
  const OPEN_URL = '@OPEN_URL_COMMAND@';
  const SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];

  // Registered on the window in the bubbling phase, so handlers of the page run first and a
  // click they cancelled is left alone.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const start = event.target instanceof Element ? event.target
        : event.target && event.target.parentElement;
    const link = start ? start.closest('a[href], area[href]') : null;
    if (!link || typeof link.href !== 'string' || link.href === '') return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let address;
    try {
      address = new URL(link.href);
    } catch (_) {
      return;
    }
    if (address.origin === window.location.origin || !SCHEMES.includes(address.protocol)) return;
    event.preventDefault();
    // A refused request ends the click here; the page stays as it was.
    invoke(OPEN_URL, {url: address.href}).catch(() => {});
  });
})();
