// Runs in a frame or popup of another kind: says whether it has a bridge of its own, whether it
// can reach its parent's, and what calling a plugin command gives.
'use strict';

(async () => {
  const tag = document.currentScript.dataset.tag;
  const result = { origin: String(window.origin), ownBridge: typeof window.__TAURI_INTERNALS__ !== 'undefined' };
  const tryCall = async (internals) => {
    try {
      return { resolved: true, value: await internals.invoke('plugin:nuvo-tts|speak', { args: { text: 'x', utteranceId: 'f' } }) };
    } catch (error) {
      return { resolved: false, error: error instanceof Error ? 'page error: ' + error.name : error };
    }
  };
  if (result.ownBridge) result.own = await tryCall(window.__TAURI_INTERNALS__);
  try {
    const upper = (window.opener || window.parent).__TAURI_INTERNALS__;
    result.parentBridge = typeof upper !== 'undefined';
    if (upper) result.parent = await tryCall(upper);
  } catch (error) {
    result.parentBridge = 'page error: ' + error.name;
  }
  (window.opener || window.parent).postMessage({ tag, result }, '*');
})();
