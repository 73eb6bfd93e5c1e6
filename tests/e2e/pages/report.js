// Posts results back to the test platform. Reports travel as simple no-cors requests so that
// they leave any document, opaque origins included, without a preflight.
'use strict';

window.e2eReport = function e2eReport(name, value, origin) {
  return fetch((origin || '') + '/report', {
    method: 'POST',
    mode: 'no-cors',
    headers: { 'Content-Type': 'text/plain' },
    body: JSON.stringify({ name, value }),
  });
};

// Calls a bridge command and describes the outcome as a plain value.
window.e2eSettle = async function e2eSettle(internals, command, args, options) {
  if (!internals || typeof internals.invoke !== 'function') {
    return { bridge: false };
  }
  try {
    return { bridge: true, resolved: true, value: await internals.invoke(command, args, options) };
  } catch (error) {
    return { bridge: true, resolved: false, error: error instanceof Error ? String(error) : error };
  }
};
