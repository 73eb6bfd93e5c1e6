// Shared by the hostile pages: reports go back to the test platform as simple no-cors posts, so
// they leave any document; settle() turns a call's outcome into a plain value.
'use strict';

window.hostileReport = (name, value, origin) => fetch((origin || '') + '/report', {
  method: 'POST',
  mode: 'no-cors',
  headers: { 'Content-Type': 'text/plain' },
  body: JSON.stringify({ name, value }),
});

window.hostileSettle = async (command, args, limitMs) => {
  const internals = window.__TAURI_INTERNALS__;
  if (!internals) return { bridge: false };
  const call = internals.invoke(command, args).then(
    (value) => ({ resolved: true, value }),
    (error) => ({ resolved: false, error: error instanceof Error ? 'page error: ' + error.name : error }));
  if (!limitMs) return call;
  const late = new Promise((resolve) => setTimeout(() => resolve({ unanswered: true }), limitMs));
  return Promise.race([call, late]);
};

// Waits until the test lets the page go on with `step`.
window.hostileWaitFor = async (step) => {
  for (;;) {
    const response = await fetch('/control/' + step, { cache: 'no-store' });
    if (response.status === 200) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
};
