// The web build's costs: the folder's size and quillmor.html's, and in
// each engine (headless chromium and firefox-esr) the first frame's start,
// the frame rate and the work a frame costs over 10 s of held keys, and
// the timers an idle page runs.
//
// Usage: node bench/web/web_bench.mjs [FOLDER]   (default build/release/web)
// Needs tests/web's puppeteer-core (npm ci --prefix tests/web).
import fs from 'node:fs';
import path from 'node:path';
import { browserPath, folderSizes, kEngineNames, openBrowser, openPage } from '../../tests/web/page_session.mjs';

const folder = process.argv[2] ?? 'build/release/web';
const kHoldSeconds = 10;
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
