// Opens an address in Debian's Chromium through playwright-core with the given files as init
// scripts (in order, before the page's own scripts in every document), then waits until the
// page series reaches its last page. The pages report their timings to the bench server
// themselves.
//
//   node chromium_series.mjs --url URL [--script FILE]... [--timeout SECONDS]

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
// The browser tests own the playwright-core install; the bench borrows it.
const require = createRequire(path.resolve(here, '../tests/script/package.json'));
const { chromium } = require('playwright-core');

const CLOSED_NETWORK = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--proxy-server=http://127.0.0.1:9',
  '--password-store=basic',
];

function parseArguments(argv) {
  const options = { url: null, scripts: [], timeout: 120 };
  for (let i = 0; i < argv.length; i++) {
    const value = argv[i + 1];
    if (argv[i] === '--url' && value) options.url = argv[++i];
    else if (argv[i] === '--script' && value) options.scripts.push(argv[++i]);
    else if (argv[i] === '--timeout' && value) options.timeout = Number(argv[++i]);
    else throw new Error('unknown argument ' + argv[i]);
  }
  if (!options.url) throw new Error('--url is required');
  return options;
}

const options = parseArguments(process.argv.slice(2));
const browser = await chromium.launch({
  executablePath: process.env.CORVINA_CHROMIUM ?? '/usr/bin/chromium',
  args: CLOSED_NETWORK,
});
try {
  const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
  const page = await context.newPage();
  for (const file of options.scripts) {
    await page.addInitScript({ content: readFileSync(file, 'utf8') });
  }
  await page.goto(options.url, { waitUntil: 'commit' });
  await page.waitForURL(/\/page\/done$/, { timeout: options.timeout * 1000 });
} finally {
  await browser.close();
}
