// The commands of the in-engine authorization matrix, called one after the other; the outcome of
// each goes to `record(name, outcome)`.
'use strict';

window.MATRIX_COMMANDS = [
  ['plugin:nuvo-tts|speak', { args: { text: 'x', utteranceId: 'm' } }],
  ['plugin:nuvo-tts|stop', {}],
  ['plugin:window|inner_size', {}],
  ['plugin:window|is_focused', {}],
  ['plugin:window|title', {}],
  ['plugin:app|version', {}],
  ['plugin:app|name', {}],
  ['plugin:event|listen', { event: 'x', handler: 1 }],
  ['plugin:path|join', { paths: ['a', 'b'] }],
  ['plugin:opener|open_url', { url: 'https://example.org/' }],
  ['plugin:opener|open_path', { path: '/etc/passwd' }],
  ['plugin:opener|reveal_item_in_dir', { path: '/etc' }],
  ['plugin:window|set_title', { value: 'taken over' }],
  ['plugin:window|close', {}],
  ['plugin:window|set_size', { value: { width: 10, height: 10 } }],
  ['plugin:webview|create_webview', {}],
  ['plugin:nuvo-tts|Speak', { args: { text: 'x', utteranceId: 'm' } }],
  ['plugin:nuvo-tts|speak ', { args: { text: 'x', utteranceId: 'm' } }],
  ['plugin:nuvo-tts||speak', {}],
  ['plugin:localhost.evil|speak', {}],
  ['log_message', { message: 'matrix', origin: 'corvina://localhost' }],
  ['get_device_id', { origin: 'corvina://localhost' }],
];

window.runMatrix = async (record) => {
  const internals = window.__TAURI_INTERNALS__;
  for (const [command, args] of window.MATRIX_COMMANDS) {
    let outcome;
    try {
      outcome = { resolved: true, value: await internals.invoke(command, args) };
    } catch (error) {
      outcome = { resolved: false, error: error instanceof Error ? 'page error: ' + error.name : error };
    }
    await record(command, outcome);
  }
};
