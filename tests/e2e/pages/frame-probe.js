// Runs inside a frame: reports to the parent page whether the frame has a bridge and, if it
// does, what calling it gives. The script element's data-tag names the frame kind.
'use strict';

(async () => {
  const tag = document.currentScript.dataset.tag;
  const internals = window.__TAURI_INTERNALS__;
  const result = { hasBridge: typeof internals !== 'undefined', origin: String(window.origin) };
  if (internals && typeof internals.invoke === 'function') {
    const calls = [
      ['speak', 'plugin:nuvo-tts|speak', { args: { text: 'x', utteranceId: 'frame' } }],
      ['deviceId', 'get_device_id', {}],
    ];
    for (const [name, command, args] of calls) {
      try {
        result[name] = { resolved: true, value: await internals.invoke(command, args) };
      } catch (error) {
        result[name] = { resolved: false, error: String(error) };
      }
    }
  }
  parent.postMessage({ tag, result }, '*');
})();
