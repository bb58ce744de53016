// The web build's page in a headless browser, for the end-to-end test and
// the benchmark: the folder served on 127.0.0.1, Debian's chromium (driven
// through CDP) or firefox-esr (through WebDriver BiDi) by puppeteer-core
// with a fresh profile, and the canvas read back.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { serve } from '../../tools/web/serve.mjs';

// Each file in `folder` with its size as it stands and with gzip -9, and
// the sums of both over the folder.
export function folderSizes(folder) {
  const files = [];
  let bytes = 0;
  let gzipped = 0;
  for (const name of fs.readdirSync(folder)) {
    const data = fs.readFileSync(path.join(folder, name));
    const packed = zlib.gzipSync(data, { level: 9 }).length;
    files.push({ name, bytes: data.length, gzipped: packed });
    bytes += data.length;
    gzipped += packed;
  }
  return { files, bytes, gzipped };
}

// The page's script and module in folder, named by their content's hash.
export function pageFiles(folder) {
  const names = fs.readdirSync(folder);
  return {
    script: names.find((n) => /^quillmor\.[0-9a-f]+\.js$/.test(n)),
    module: names.find((n) => /^quillmor\.[0-9a-f]+\.wasm$/.test(n)),
  };
}

export const kWidth = 720;
export const kHeight = 400;

// The two engines: puppeteer's name for each, the programs that may run it
// (the first found on PATH, or the one its variable names) and the flags
// that keep it off the network.
const kEngines = {
  chromium: {
    browser: 'chrome',
    names: ['chromium', 'chromium-browser'],
    variable: 'CHROMIUM',
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      // As root the sandbox cannot start; any other user keeps it.
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  },
  firefox: {
    browser: 'firefox',
    names: ['firefox-esr', 'firefox'],
    variable: 'FIREFOX',
    args: [],
  },
};
export const kEngineNames = Object.keys(kEngines);

// The engine's program; nothing is downloaded. null when it is not there.
export function browserPath(engine) {
  const { names, variable } = kEngines[engine];
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH ?? '').split(':')) {
    for (const name of names) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  return null;
}

// Firefox's settings for a test profile: nothing reaches the network, and
// no first-run page opens.
const kFirefoxPrefs = {
  'app.update.enabled': false,
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'datareporting.policy.dataSubmissionEnabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'extensions.update.enabled': false,
  'toolkit.telemetry.enabled': false,
};

// Firefox's own defaults that puppeteer's profile changes, for a test of
// what a user's Firefox does: a page from the disk may read no other file.
export const kFirefoxDefaults = { 'security.fileuri.strict_origin_policy': true };

// Starts the server (serving options: serve.mjs's) and the browser;
// close() stops both. stopServer() stops the server alone, for the offline
// case, and stall(on) has it take requests and never answer. firefoxPrefs
// are set in Firefox's profile beside the test profile's.
export async function openBrowser(folder, engine = 'chromium', serving = {}, firefoxPrefs = {}) {
  const { server, url, stall } = await serve(folder, 0, serving);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `quillmor-${engine}-`));
  const { browser: name, args } = kEngines[engine];
  const executablePath = browserPath(engine);
  if (!executablePath) throw new Error(`${engine} is not on PATH`);
  const browser = await puppeteer.launch({
    browser: name,
    executablePath,
    headless: true,
    userDataDir: profile,
    defaultViewport: { width: 1600, height: 1000 },
    args,
    extraPrefsFirefox: { ...kFirefoxPrefs, ...firefoxPrefs },
  });
  // A browser that ends unasked (killed from outside, or for want of
  // memory) fails the test on it with whatever the driver makes of that
  // ("Navigating frame was detached" when it was loading a page): its end
  // is said here, so that the log tells why.
  let closing = false;
  let lost = false;  // the driver's connection ended before close() was asked
  browser.once('disconnected', () => (lost = !closing));
  browser.process()?.once('exit', (code, signal) => {
    if (lost || !closing) console.error(`${engine} ended unasked, ${signal ? `by ${signal}` : `with exit code ${code}`}`);
  });
  let listening = true;
  const stopServer = () =>
    listening ? new Promise((resolve) => {
      listening = false;
      server.close(resolve);
      server.closeAllConnections();
    }) : Promise.resolve();
  return {
    url,
    engine,
    browser,
    stopServer,
    stall,
    async close() {
      closing = true;
      await browser.close();
      await stopServer();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A new page on the reader (or on address); before(page) runs first. A
// fresh page is opened in a context of its own, which shares no storage
// (nor the service worker) with the other pages; it closes with the page.
export async function openPage(session, before, address = session.url, { fresh = false } = {}) {
  const context = fresh ? await session.browser.createBrowserContext() : null;
  const page = await (context ?? session.browser).newPage();
  if (context) page.once('close', () => context.close().catch(() => {}));
  await page.setViewport({ width: 1600, height: 1000 });
  if (before) await before(page);
  await page.goto(address);
  return page;
}

// The SHA-1 of the canvas's 720x400 R, G, B, A bytes, computed in the page.
export function canvasHash(page) {
  return page.evaluate(async () => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-1', data));
    return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
  });
}

// The canvas's bytes themselves, for a report of where two pictures differ.
export async function canvasBytes(page) {
  const text = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(text, 'base64');
}

// Where the first element that selector picks stands in the page, in
// CSS pixels.
export function boxOf(page, selector) {
  return page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
}

// Where the canvas stands in the page, in CSS pixels.
export const canvasBox = (page) => boxOf(page, '#screen');

// The page point at the middle of cell (col, row) of the picture.
export async function cellPoint(page, col, row) {
  const box = await canvasBox(page);
  const scale = box.width / kWidth;
  return { x: box.x + (col * 9 + 4.5) * scale, y: box.y + (row * 16 + 8) * scale };
}
