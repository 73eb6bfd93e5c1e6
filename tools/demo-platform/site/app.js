// Demo platform page: shows what the desktop client sent and calls its native commands.
'use strict';

const SHOWN_HEADERS = ['x-is-tauri-app', 'x-device-id', 'user-agent', 'cookie'];

function bridge() {
  const internals = window.__TAURI_INTERNALS__;
  return internals && typeof internals.invoke === 'function' ? internals : null;
}

function fillTable(table, rows) {
  table.replaceChildren();
  if (rows.length === 0) {
    const row = table.insertRow();
    const cell = row.insertCell();
    cell.colSpan = 2;
    cell.className = 'empty';
    cell.textContent = 'none';
    return;
  }
  for (const [name, value] of rows) {
    const row = table.insertRow();
    row.insertCell().textContent = name;
    row.insertCell().textContent = value;
  }
}

function headerRows(headers) {
  return headers
    .filter(([name]) => SHOWN_HEADERS.includes(name.toLowerCase()) && name.toLowerCase() !== 'cookie')
    .map(([name, value]) => [name, value]);
}

function describeFailure(error) {
  return typeof error === 'string' ? error : JSON.stringify(error);
}

async function showSession() {
  fillTable(document.getElementById('query'), [...new URLSearchParams(location.search)]);
  const response = await fetch('/api/session');
  const session = await response.json();
  const start = session.page_request;
  document.getElementById('user-agent').textContent =
    start ? (start.headers.find(([name]) => name.toLowerCase() === 'user-agent') || ['', '(none)'])[1] : '(unknown)';
  fillTable(document.getElementById('cookies'), Object.entries(session.this_request.cookies));
  fillTable(document.getElementById('fetch-headers'), headerRows(session.this_request.headers));
}

function showXhrHeaders() {
  return new Promise((resolve) => {
    const request = new XMLHttpRequest();
    request.open('GET', '/api/echo');
    request.responseType = 'json';
    request.onload = () => {
      fillTable(document.getElementById('xhr-headers'), headerRows(request.response.headers));
      resolve();
    };
    request.onerror = () => resolve();
    request.send();
  });
}

// Tells the platform that everything is shown, once the filled-in page has been painted.
function announceReady() {
  requestAnimationFrame(() => requestAnimationFrame(() => {
    fetch('/api/page-ready', { method: 'POST' }).catch(() => {});
  }));
}

function showClientBadge() {
  const badge = document.getElementById('client-badge');
  if (bridge()) {
    badge.textContent = 'Corvina desktop client';
    badge.classList.add('ok');
  } else {
    badge.textContent = 'ordinary browser';
  }
}

async function invokeInto(output, command, args) {
  const internals = bridge();
  if (!internals) {
    output.textContent = 'Not running inside the desktop client.';
    return undefined;
  }
  try {
    const value = await internals.invoke(command, args);
    output.textContent = 'resolved: ' + JSON.stringify(value);
    output.classList.remove('failed');
    return value;
  } catch (error) {
    output.textContent = 'rejected: ' + describeFailure(error);
    output.classList.add('failed');
    return undefined;
  }
}

function speakWithPageVoice(text, lines) {
  if (!('speechSynthesis' in window)) {
    lines.push('This browser has no speech synthesis either.');
    return;
  }
  const utterance = new SpeechSynthesisUtterance(text);
  utterance.lang = 'en-GB';
  utterance.onend = () => { lines.push('Finished speaking.'); showLines(lines); };
  utterance.onerror = (event) => { lines.push('Speech synthesis failed: ' + event.error); showLines(lines); };
  window.speechSynthesis.speak(utterance);
  lines.push('Speaking with the page\'s own voice…');
}

function showLines(lines) {
  document.getElementById('speak-result').textContent = lines.join('\n');
}

async function speakFirstParagraph() {
  const text = document.querySelector('.lesson p:not(.kicker)').textContent.replace(/\s+/g, ' ').trim();
  const lines = [];
  const internals = bridge();
  if (internals) {
    try {
      await internals.invoke('plugin:nuvo-tts|speak', { args: { text, lang: 'en-GB', rate: 1, utteranceId: 'lesson-4-p1' } });
      lines.push('The client spoke the text itself.');
    } catch (error) {
      lines.push('Client answered: ' + describeFailure(error));
      speakWithPageVoice(text, lines);
    }
  } else {
    speakWithPageVoice(text, lines);
  }
  showLines(lines);
}

document.getElementById('get-device-id').addEventListener('click', () =>
  invokeInto(document.getElementById('device-id-result'), 'get_device_id', {}));
document.getElementById('log-message').addEventListener('click', () =>
  invokeInto(document.getElementById('log-result'), 'log_message',
             { message: document.getElementById('log-text').value }));
document.getElementById('speak').addEventListener('click', speakFirstParagraph);

showClientBadge();
Promise.all([
  showXhrHeaders(),
  showSession().catch((error) => {
    document.getElementById('user-agent').textContent = 'Could not reach the platform: ' + error;
  }),
]).then(announceReady);
