// The web build's costs: the folder's size and quillmor.html's, and in
// each engine (headless chromium and firefox-esr) the first frame's start,
// the frame rate and the work a frame costs over 10 s of held keys, and
// the timers an idle page runs; in firefox-esr on Linux, how its page's
// process grows under 3 minutes of held keys.
//
// Usage: node bench/web/web_bench.mjs [FOLDER]   (default build/release/web)
// Needs tests/web's puppeteer-core (npm ci --prefix tests/web).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { browserPath, folderSizes, kEngineNames, openBrowser, openPage } from '../../tests/web/page_session.mjs';

const folder = process.argv[2] ?? 'build/release/web';
const kHoldSeconds = 10;
const kMemoryMinutes = 3;
const kMinimizeAndReport = 35;  // SIGRTMIN + 1: Firefox minimizes its memory, then writes its memory reports
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { files, bytes, gzipped } = folderSizes(folder);
for (const file of files) console.log(`  ${file.name}: ${file.bytes} bytes, ${file.gzipped} with gzip -9`);
console.log(`folder: ${(bytes / 1024).toFixed(1)} KB, ${(gzipped / 1024).toFixed(1)} KB with gzip -9 (limits 48 and 20)`);
const one = path.join(folder, '..', 'quillmor.html');
if (fs.existsSync(one)) console.log(`quillmor.html: ${(fs.statSync(one).size / 1024).toFixed(1)} KB (limit 48)`);

for (const engine of kEngineNames) {
  if (!browserPath(engine)) {
    console.log(`${engine}: not installed, left out`);
    continue;
  }
  console.log(`${engine}:`);
  await measure(engine);
  if (engine === 'firefox' && process.platform === 'linux') await firefoxMemory();
}

async function measure(engine) {
  const session = await openBrowser(folder, engine);
  try {
    const page = await openPage(session);
    await sleep(1000);  // the first frame, then nothing to do
    console.log(`first frame: ${(await page.evaluate(() => quillmor.startMs)).toFixed(1)} ms from the ` +
      'program\'s start (once its module is compiled) to its first wait for input');
    const record = () =>
      page.evaluate(() => ({
        frames: quillmor.frames(),
        timers: quillmor.timerCallbacks,
        presents: quillmor.presents,
        presentMs: quillmor.presentMs,
        now: performance.now(),
      }));

    // Idle: the reader waits for input without a timer.
    const idleStart = await record();
    await sleep(kHoldSeconds * 1000);
    const idleEnd = await record();
    console.log(`idle ${kHoldSeconds} s: ${idleEnd.timers - idleStart.timers} timer callbacks, ` +
      `${idleEnd.frames - idleStart.frames} frames`);

    // Held keys: Down and Up by turns, each for less than the way to the end,
    // so that every refresh of the 10 s moves the view.
    await page.evaluate(() => (quillmor.longestPresentMs = 0));
    await page.keyboard.down('ArrowDown');
    const start = await record();
    const turns = 4;
    for (let i = 0; i < turns; ++i) {
      await sleep((kHoldSeconds * 1000) / turns);
      await page.keyboard.up(i % 2 ? 'ArrowUp' : 'ArrowDown');
      if (i + 1 < turns) await page.keyboard.down(i % 2 ? 'ArrowDown' : 'ArrowUp');
    }
    const end = await record();
    const seconds = (end.now - start.now) / 1000;
    const frames = end.frames - start.frames;
    const longest = await page.evaluate(() => quillmor.longestPresentMs);
    console.log(`held keys ${seconds.toFixed(3)} s: ${frames} frames, ` +
      `${((frames * kHoldSeconds) / seconds).toFixed(1)} per ${kHoldSeconds} s (70 Hz: 700)`);
    const presents = end.presents - start.presents;
    console.log(`per frame (cells to pixels, canvas upload, the text layer's scroll): ` +
      `${((end.presentMs - start.presentMs) / presents).toFixed(3)} ms on average over ${presents} presents, ` +
      `longest ${longest.toFixed(3)} ms (limit 2)`);
  } finally {
    await session.close();
  }
}

// Holds Down and Up by turns, as a reader does, until `until` (ms since
// the epoch), with the key's repeats about 30 times a second.
async function holdKeys(page, until) {
  let key = 'ArrowDown';
  let turnAt = Date.now() + 2500;
  await page.keyboard.down(key);
  while (Date.now() < until) {
    if (Date.now() >= turnAt) {
      await page.keyboard.up(key);
      key = key === 'ArrowDown' ? 'ArrowUp' : 'ArrowDown';
      turnAt += 2500;
    }
    await page.keyboard.down(key);
    await sleep(33);
  }
  await page.keyboard.up(key);
}

// Firefox's memory reports, asked for by signal, land in its temporary
// folder; the page's process is named "web". Its heap in bytes, once the
// report has been written.
async function pageHeap(folder, pid, count) {
  process.kill(pid, kMinimizeAndReport);
  const written = () => fs.readdirSync(folder).filter((n) => /^unified-memory-report-.*\.json\.gz$/.test(n)).sort();
  for (let waited = 0; written().length <= count; waited += 250) {
    if (waited > 60000) throw new Error('Firefox wrote no memory report');
    await sleep(250);
  }
  const report = JSON.parse(zlib.gunzipSync(fs.readFileSync(path.join(folder, written()[count]))));
  return report.reports.filter((r) => r.process.startsWith('web ') && r.path === 'heap-allocated')
    .reduce((sum, r) => sum + r.amount, 0);
}

// The page's process in firefox under held keys: its heap after a minimizing
// of memory, after the first minute and at the end.
async function firefoxMemory() {
  const reports = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmor-memory-'));
  const tmpdir = process.env.TMPDIR;
  process.env.TMPDIR = reports;  // Firefox's temporary folder, where its reports go
  let session;
  try {
    session = await openBrowser(folder, 'firefox');
  } finally {
    if (tmpdir === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = tmpdir;
  }
  try {
    const page = await openPage(session);
    await page.waitForFunction(() => quillmor.state() === 'waiting');
    const pid = session.browser.process().pid;
    await holdKeys(page, Date.now() + 60000);  // the first minute settles the heap
    const start = Date.now();
    const first = await pageHeap(reports, pid, 0);
    await holdKeys(page, start + kMemoryMinutes * 60000);
    const minutes = (Date.now() - start) / 60000;
    const last = await pageHeap(reports, pid, 1);
    console.log(`held keys ${minutes.toFixed(1)} min: the page's process's heap ${(first / 1048576).toFixed(1)} -> ` +
      `${(last / 1048576).toFixed(1)} MB, ${((last - first) / 1048576 / minutes).toFixed(2)} MB a minute`);
  } finally {
    await session.close();
    fs.rmSync(reports, { recursive: true, force: true });
  }
}
