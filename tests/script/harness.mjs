// Shared pieces of the browser tests: Debian's Chromium driven by playwright-core, loopback
// HTTP servers that record what they receive, and the init script printed by the C++ tool.

import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));

export const webDir = process.env.CORVINA_WEB_DIR ?? path.resolve(here, '../../web');
export const artifactsDir = process.env.CORVINA_SCRIPT_ARTIFACTS ?? path.join(here, 'artifacts');

export const ONE_YEAR_SECONDS = 31536000;

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // Everything but loopback goes to a proxy address where nothing listens, so no test can reach
  // the internet. Chromium sends loopback addresses direct, around the proxy.
  '--proxy-server=http://127.0.0.1:9',
];

// Playwright starts the browser on a fresh temporary profile of its own and removes it on
// close; every test then works in a fresh context with empty storage.
export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CORVINA_CHROMIUM ?? '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
  });
}

// Collects the text of the page's console.log messages, in order. The browser's own reports
// (a missing favicon, say) come as errors and are left out.
export function collectConsole(page) {
  const lines = [];
  page.on('console', (message) => {
    if (message.type() === 'log') lines.push(message.text());
  });
  return lines;
}

// A loopback HTTP server. `routes` maps a path (without query) to a response
// { status, type, body, headers }. Every request is
// recorded with its method, path, query and headers; unknown paths answer 404.
export async function startServer(routes = {}, { cors = false } = {}) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    requests.push({ method: request.method, path: url.pathname, search: url.search, headers: request.headers });
    const corsHeaders = cors ? corsHeadersFor(request) : {};
    if (cors && request.method === 'OPTIONS') {
      response.writeHead(204, corsHeaders);
      response.end();
      return;
    }
    const route = routes[url.pathname];
    if (!route) {
      response.writeHead(404, { 'content-type': 'text/plain', ...corsHeaders });
      response.end('not found');
      return;
    }
    response.writeHead(route.status ?? 200, {
      'content-type': route.type ?? 'text/plain; charset=utf-8',
      'cache-control': 'no-store',
      ...corsHeaders,
      ...route.headers,
    });
    response.end(route.body ?? '');
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    requests,
    // The recorded requests for one path, preflights left out unless asked for.
    requestsTo(pathname, { method } = {}) {
      return requests.filter((r) => r.path === pathname && (method ? r.method === method : r.method !== 'OPTIONS'));
    },
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// Answers cross-origin requests from any page, credentials and the identification headers
// included, so that what the browser sends can be observed.
function corsHeadersFor(request) {
  const origin = request.headers.origin;
  if (!origin) return {};
  return {
    'access-control-allow-origin': origin,
    'access-control-allow-credentials': 'true',
    'access-control-allow-methods': 'GET, POST, OPTIONS',
    'access-control-allow-headers': request.headers['access-control-request-headers'] ?? '',
    'access-control-max-age': '0',
    vary: 'Origin',
  };
}

// A plain answer for addresses whose requests the tests only inspect.
export const okText = { body: 'ok', type: 'text/plain; charset=utf-8' };

export function htmlPage(body, { head = '' } = {}) {
  return {
    type: 'text/html; charset=utf-8',
    body: `<!doctype html><html><head><meta charset="utf-8">${head}</head><body>${body}</body></html>`,
  };
}

// The init script as the client builds it, from the tool that prints it for given values.
export async function buildInitScript(values) {
  const tool = process.env.CORVINA_PRINT_INIT_SCRIPT;
  if (!tool) throw new Error('CORVINA_PRINT_INIT_SCRIPT is not set');
  const child = spawn(tool, [], { stdio: ['pipe', 'pipe', 'pipe'] });
  const out = [];
  const err = [];
  child.stdout.on('data', (chunk) => out.push(chunk));
  child.stderr.on('data', (chunk) => err.push(chunk));
  child.stdin.end(JSON.stringify(values));
  const [code] = await once(child, 'close');
  if (code !== 0) throw new Error(`init script tool failed (${code}): ${Buffer.concat(err)}`);
  return Buffer.concat(out).toString('utf8');
}

export function artifactPath(name) {
  mkdirSync(artifactsDir, { recursive: true });
  return path.join(artifactsDir, name);
}

// Cookies of the context by name, for one address.
export async function cookiesByName(context, url) {
  return Object.fromEntries((await context.cookies(url)).map((c) => [c.name, c]));
}
