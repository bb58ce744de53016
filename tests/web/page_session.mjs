// The web build's page in Debian's chromium, for the end-to-end test and
// the benchmark: the folder served on 127.0.0.1, a headless browser with a
// fresh profile, and the canvas read back.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../tools/web/serve.mjs';

export const kWidth = 720;
export const kHeight = 400;

// The browser found on PATH (or named by CHROMIUM); nothing is downloaded.
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error('chromium is not on PATH (Debian package chromium)');
}

// Starts the server and the browser; close() stops both.
export async function openBrowser(folder) {
  const { server, url } = await serve(folder);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmor-chromium-'));
  // The machine may have no outside network: nothing in the browser may
  // try to reach it.
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    viewport: { width: 1600, height: 1000 },
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  return {
    url,
    browser,
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A new page on the reader; before(page) runs first (init scripts).
export async function openPage(session, before) {
  const page = await session.browser.newPage();
  if (before) await before(page);
  await page.goto(session.url);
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

// Where the canvas stands in the page, in CSS pixels.
export function canvasBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
}

// The page point at the middle of cell (col, row) of the picture.
export async function cellPoint(page, col, row) {
  const box = await canvasBox(page);
  const scale = box.width / kWidth;
  return { x: box.x + (col * 9 + 4.5) * scale, y: box.y + (row * 16 + 8) * scale };
}
