// The web build end to end: the page in headless chromium and firefox-esr,
// driven with real key, pointer and touch events, its canvas read back and
// compared pixel for pixel with the window picture of the virtual console's
// frames for the same input (made by web_oracle).
//
// Environment: QUILLMOR_WEB_DIR (the page's folder), QUILLMOR_WEB_ORACLE
// (the web_oracle program); CHROMIUM and FIREFOX optionally name the
// browsers. An engine whose browser is not installed is skipped.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import {
  boxOf, browserPath, canvasBox, canvasBytes, canvasHash, cellPoint, folderSizes, kEngineNames, kFirefoxDefaults, kWidth,
  openBrowser, openPage, pageFiles,
} from './page_session.mjs';

const kRefreshHz = 70;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const seconds = () => performance.now() / 1000;

// The oracle's screens of each scenario, in the order its run showed them:
// { pos, kind, bytes, hash }.
function loadScreens() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmor-oracle-'));
  execFileSync(process.env.QUILLMOR_WEB_ORACLE, [dir]);
  const screens = {};
  for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.json'))) {
    screens[path.basename(file, '.json')] = JSON.parse(fs.readFileSync(path.join(dir, file))).map((s) => {
      const bytes = zlib.inflateSync(fs.readFileSync(path.join(dir, s.file)));
      return { ...s, bytes, hash: crypto.createHash('sha1').update(bytes).digest('hex') };
    });
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return screens;
}

let screens;
let session;
before(() => {
  screens = loadScreens();
});

const frames = (name) => screens[name].filter((s) => s.kind === 'frame');
const final = (name) => screens[name].find((s) => s.kind === 'final');

// Where the canvas differs from a screen: the count of pixels and the first
// one's cell.
async function describeDifference(page, want) {
  const got = await canvasBytes(page);
  let count = 0;
  let first = -1;
  for (let i = 0; i < want.bytes.length; i += 4) {
    if (got.readUInt32LE(i) !== want.bytes.readUInt32LE(i)) {
      ++count;
      if (first < 0) first = i / 4;
    }
  }
  if (count === 0) return 'no pixel differs';
  const x = first % kWidth;
  const y = Math.floor(first / kWidth);
  return `${count} pixels differ, the first at (${x}, ${y}), cell column ${Math.floor(x / 9)} row ${Math.floor(y / 16)}`;
}

// Waits until the canvas shows want.
async function expectShows(page, want, what, timeoutMs = 5000) {
  const until = performance.now() + timeoutMs;
  let hash;
  do {
    hash = await canvasHash(page);
    if (hash === want.hash) return;
    await sleep(10);
  } while (performance.now() < until);
  assert.fail(`${what}: the canvas never showed it; ${await describeDifference(page, want)}`);
}

// Reads the canvas until it shows target; every picture on the way must be
// one of the scenario's screens. Returns the hashes seen.
async function follow(page, scenario, target, what, timeoutMs = 8000) {
  const known = new Set(screens[scenario].map((s) => s.hash));
  const seen = [];
  const until = performance.now() + timeoutMs;
  while (performance.now() < until) {
    const hash = await canvasHash(page);
    if (seen[seen.length - 1] !== hash) seen.push(hash);
    if (!known.has(hash)) {
      assert.fail(`${what}: the canvas showed a picture that is none of the run's screens; ` +
        `against the target, ${await describeDifference(page, target)}`);
    }
    if (hash === target.hash) return seen;
  }
  assert.fail(`${what}: the target never came; ${await describeDifference(page, target)}`);
}

// The canvas once it has stopped changing.
async function steadyHash(page) {
  let last = await canvasHash(page);
  for (let same = 0; same < 4;) {
    await sleep(60);
    const hash = await canvasHash(page);
    same = hash === last ? same + 1 : 0;
    last = hash;
  }
  return last;
}

// A page on the reader showing its first frame, with the pointer (moved
// by nothing yet) where the driver's reset leaves it.
async function readerPage(scenario, options = {}) {
  const page = await openPage(session);
  await expectShows(page, frames(scenario)[0], 'the first frame');
  // The first frame is drawn twice (the second time with the pointer's
  // first reading); a tap during that frame's wait would leave no trace, as
  // on the PC, so the tests begin once the reader waits for input.
  await page.waitForFunction(() => quillmor.state() === 'waiting');
  return page;
}

// Resizes the page and waits until the canvas has followed.
async function resize(page, width, height, canvasWidth) {
  await page.setViewport({ width, height });
  await page.waitForFunction((w) => document.getElementById('screen').getBoundingClientRect().width === w,
    {}, canvasWidth);
}

// Line k of the issue as the program holds it (document/issue.txt has one
// document line to a line).
const issueLines = fs.readFileSync(new URL('../../document/issue.txt', import.meta.url), 'utf8').split('\n');
const issueLine = (k) => issueLines[k - 1];

// Holds key until the page's view has answered it (the view's top line
// past `past`), then lets it go: a press over within one frame's wait
// leaves no trace, as on the PC.
async function holdKeyPast(page, key, past) {
  await page.keyboard.down(key);
  await page.waitForFunction((past) => quillmor.top() > past, {}, past);
  await page.keyboard.up(key);
}

// The issue's line at the top of the text layer's body, as its lines lie
// now (line 1 at the top of the body's first child, the logo). Given to,
// the body is then scrolled as a browser scrolls it, to show line to
// there, in the same task, so that no frame moves the lines in between.
const textTopLine = (page, to = null) => page.evaluate((to) => {
  const row = parseFloat(getComputedStyle(document.getElementById('text')).getPropertyValue('--row'));
  const body = document.getElementById('body');
  const shown = (body.getBoundingClientRect().top - body.querySelector('[role=img]').getBoundingClientRect().top) / row + 1;
  if (to !== null) body.scrollTop += (to - shown) * row;
  return shown;
}, to);

// What the document must offer, in order: the landmarks, the headings,
// the logo and the contents' links, by role and name.
const kEntryLines = [23, 24, 25, 26, 27, 28];
const kHeadingLines = [33, 49, 75, 96, 155, 202];
function expectedOutline() {
  return ['main', 'heading 1: Quillmor issue #0000001', 'image: The Quillmor logo', 'navigation: Contents',
    ...kEntryLines.map((k) => `link: ${issueLine(k).trim()}`),
    ...kHeadingLines.map((k) => `heading 2: ${issueLine(k).trim()}`)];
}

// The document's outline (landmarks, headings, images, links: "role: name"),
// what has the focus, whether the canvas is in it and whether a shade block
// is read: through chromium's accessibility tree, from firefox's elements.
async function outline(page, engine) {
  if (engine !== 'chromium') {
    return page.evaluate(() => {
      const role = (e) => e.getAttribute('role') ?? ({ MAIN: 'main', NAV: 'navigation', A: 'link', H1: 'heading 1',
        H2: 'heading 2' })[e.tagName];
      const named = (e) => {
        const r = role(e) === 'img' ? 'image' : role(e);
        const name = e.getAttribute('aria-label') ?? (/^(link|heading)/.test(r) ? e.textContent.trim() : '');
        return name ? `${r}: ${name}` : r;
      };
      const shown = [...document.querySelectorAll('main, main *')].filter((e) => !e.closest('[hidden], [aria-hidden=true]'));
      const names = shown.filter((e) => role(e) && role(e) !== 'status').map(named);
      const text = shown.filter((e) => !e.closest('[role=img]')).map((e) => e.textContent).join('');
      const canvas = document.getElementById('screen').getAttribute('aria-hidden') !== 'true';
      return { names, focused: named(document.activeElement), canvas, shade: /[\u2591-\u2593]/.test(text) };
    });
  }
  const root = await page.accessibility.snapshot({ interestingOnly: false });
  const found = { names: [], focused: null, canvas: false, shade: false };
  // Landmarks among them: a header or footer inside the main one is none.
  const kOutline = new Set(['banner', 'main', 'navigation', 'contentinfo', 'heading', 'image', 'img', 'link']);
  const walk = (node) => {
    const role = node.role === 'img' ? 'image' : node.role;
    const label = role === 'heading' ? `heading ${node.level}` : role;
    const named = node.name ? `${label}: ${node.name.trim()}` : label;
    if (kOutline.has(role)) found.names.push(named);
    if (node.focused) found.focused = named;
    if (role === 'canvas') found.canvas = true;
    if (/[\u2591-\u2593]/.test(node.name ?? '')) found.shade = true;
    for (const child of node.children ?? []) walk(child);
  };
  walk(root);
  return found;
}

// Where two screenshots differ: the count of pixels and their bounds in
// CSS pixels.
function changedPixels(page, a, b) {
  return page.evaluate(async (pngs) => {
    const read = async (png) => {
      const image = await createImageBitmap(await (await fetch('data:image/png;base64,' + png)).blob());
      const drawn = new OffscreenCanvas(image.width, image.height).getContext('2d');
      drawn.drawImage(image, 0, 0);
      return drawn.getImageData(0, 0, image.width, image.height);
    };
    const [x, y] = await Promise.all(pngs.map(read));
    const found = { count: 0, left: Infinity, right: -Infinity, top: Infinity, bottom: -Infinity };
    for (let i = 0; i < x.data.length; i += 4) {
      if (x.data[i] === y.data[i] && x.data[i + 1] === y.data[i + 1] && x.data[i + 2] === y.data[i + 2]) continue;
      const px = (i / 4) % x.width;
      const py = Math.floor(i / 4 / x.width);
      Object.assign(found, { count: found.count + 1, left: Math.min(found.left, px), right: Math.max(found.right, px + 1),
        top: Math.min(found.top, py), bottom: Math.max(found.bottom, py + 1) });
    }
    const ratio = devicePixelRatio;
    return { ...found, left: found.left / ratio, right: found.right / ratio, top: found.top / ratio, bottom: found.bottom / ratio };
  }, [a, b]);
}

// axe-core's violations of WCAG 2.1 A and AA and of its best practices on
// the page as it stands: each rule's id and the elements it names.
const axeSource = fs.readFileSync(new URL('./node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
async function axeViolations(page) {
  if (!(await page.evaluate(() => typeof axe === 'object'))) await page.addScriptTag({ content: axeSource });
  return page.evaluate(async () => {
    const result = await axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
    });
    return result.violations.map((v) => ({ id: v.id, nodes: v.nodes.map((n) => n.target.join(' ')) }));
  });
}

for (const engine of kEngineNames) {
  describe(`the web page in ${engine}`, {
    concurrency: false,
    skip: browserPath(engine) ? false : `${engine} is not installed`,
  }, () => {
    before(async () => {
      session = await openBrowser(process.env.QUILLMOR_WEB_DIR, engine);
    });
    after(async () => session && (await session.close()));

    test('shows the first frame, centred at the largest whole scale, and the farewell stays', async () => {
      const page = await readerPage('farewell');
      assert.equal(await page.title(), 'Quillmor issue #0000001');
      // 1600x1000 holds the picture twice over.
      assert.deepEqual(await canvasBox(page), { x: 80, y: 100, width: 1440, height: 800 });
      // Crisp: on the screen each picture pixel is a 2x2 block of its colour.
      const shot = await page.screenshot({ clip: { x: 80, y: 100, width: 1440, height: 800 }, encoding: 'base64' });
      const blurred = await page.evaluate(async (png) => {
        const image = await createImageBitmap(await (await fetch('data:image/png;base64,' + png)).blob());
        const drawn = new OffscreenCanvas(image.width, image.height).getContext('2d');
        drawn.drawImage(image, 0, 0);
        const got = drawn.getImageData(0, 0, image.width, image.height).data;
        const canvas = document.getElementById('screen');
        const want = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let count = 0;
        for (let y = 0; y < image.height; ++y) {
          for (let x = 0; x < image.width; ++x) {
            const g = (y * image.width + x) * 4;
            const w = ((y >> 1) * canvas.width + (x >> 1)) * 4;
            if (got[g] !== want[w] || got[g + 1] !== want[w + 1] || got[g + 2] !== want[w + 2]) ++count;
          }
        }
        return count;
      }, shot);
      assert.equal(blurred, 0, 'screen pixels that are not their picture pixel\'s colour');
      await page.keyboard.press('Escape');
      await expectShows(page, final('farewell'), 'the farewell');
      await sleep(500);
      assert.equal(await canvasHash(page), final('farewell').hash, 'the farewell is the last picture');
      assert.equal(await page.$eval('#message', (m) => m.hidden), true);
      await page.close();
    });

    test('after the farewell a key, a click or a tap reads again from the start, as the page says beside it', async () => {
      const ways = [
        ['a key', (page) => page.keyboard.press('KeyA')],
        ['a click', async (page) => {
          const p = await cellPoint(page, 40, 12);
          await page.mouse.click(p.x, p.y);
        }],
        ['a tap', async (page) => {
          const p = await cellPoint(page, 40, 12);
          await page.touchscreen.tap(p.x, p.y);
        }],
      ];
      for (const [way, act] of ways) {
        const page = await readerPage('farewell');
        // Away from the start.
        const moveOn = () => holdKeyPast(page, 'PageDown', 1);
        await moveOn();
        await page.keyboard.press('Escape');
        await expectShows(page, final('farewell'), `${way}: the farewell`);
        await page.waitForSelector('#again:not([hidden])');
        assert.equal(await page.$eval('#again', (e) => e.textContent),
          'Press a key, click or tap to read it again.');
        const [note, picture] = [await boxOf(page, '#again'), await canvasBox(page)];
        assert.ok(note.y >= picture.y + picture.height && note.y + note.height <= 1000,
          `${way}: the note under the picture, not on it`);
        await sleep(300);
        assert.equal(await canvasHash(page), final('farewell').hash, `${way}: the farewell stays until then`);
        await act(page);
        await expectShows(page, frames('farewell')[0], `${way}: the first frame again`);
        await page.waitForFunction(() => quillmor.state() === 'waiting');
        assert.equal(await page.$eval('#again', (e) => e.hidden), true, `${way}: the note goes`);
        await moveOn();  // the new run takes the keys
        await page.close();
      }
    });

    test('a new run that cannot be made says why in place of the farewell', async () => {
      const page = await readerPage('farewell');
      await page.keyboard.press('Escape');
      await expectShows(page, final('farewell'), 'the farewell');
      await page.waitForSelector('#again:not([hidden])');
      await page.evaluate(() => {
        WebAssembly.instantiate = () => Promise.reject(new Error('no room for a new run'));
      });
      await page.keyboard.press('KeyA');
      await page.waitForSelector('#message:not([hidden])', { timeout: 10000 });
      assert.equal(await page.$eval('#message', (e) => e.textContent),
        'The issue stopped with an internal error: no room for a new run');
      assert.equal(await page.$eval('#screen', (e) => e.hidden), true, 'the message stands in place of the picture');
      await page.close();
    });

    for (const code of ['ArrowDown', 'Numpad2']) {
      test(`${code} held moves the view once per refresh`, async () => {
        const page = await readerPage('down');
        const downStarted = seconds();
        await page.keyboard.down(code);
        const downDone = seconds();
        await sleep(1000);
        const upStarted = seconds();
        await page.keyboard.up(code);
        const upDone = seconds();
        const hash = await steadyHash(page);
        const shown = frames('down').find((f) => f.hash === hash);
        assert.ok(shown, 'the picture after the hold is a frame of a held Down');
        const steps = shown.pos - 1;
        // Never faster than the 70 Hz refresh: one step at once, then one at
        // each refresh that began while the key was down (the loop may look
        // one refresh after the release).
        console.log(`held ${(upStarted - downDone).toFixed(3)} to ${(upDone - downStarted).toFixed(3)} s: ${steps} steps`);
        assert.ok(steps >= 1, 'the view moved');
        assert.ok(steps <= Math.ceil((upDone - downStarted) * kRefreshHz) + 3, `${steps} steps are faster than 70 Hz`);
        await page.close();
      });
    }

    test('End and Home glide through the virtual console\'s frames', async () => {
      const page = await readerPage('glides');
      const all = frames('glides');
      const atEnd = all.find((f) => f.pos === 203);
      await page.keyboard.down('End');
      const toEnd = await follow(page, 'glides', atEnd, 'End');
      await page.keyboard.up('End');
      await page.keyboard.down('Home');
      // Home ends where the run began: the glide's last new picture (line
      // 3) is on the canvas for one refresh only, too short to be sure to
      // be read back.
      const toHome = await follow(page, 'glides', all.find((f) => f.pos === 1), 'Home');
      await page.keyboard.up('Home');
      assert.ok(toEnd.length >= 3 && toHome.length >= 3, 'the glides were followed step by step');
      await page.close();
    });

    test('a hover lights the entry, a left click jumps to its chapter and flashes the heading', async () => {
      const page = await readerPage('jump');
      const jump = screens.jump;
      const hover = jump.find((s) => s.kind === 'frame' && s.pos === 1 && s !== jump[0]);
      const p = await cellPoint(page, 20, 23);
      await page.mouse.move(p.x, p.y);
      await expectShows(page, hover, 'entry 1 lit under the pointer');
      await page.mouse.down();
      const seen = await follow(page, 'jump', frames('jump').at(-1), 'the chapter jump');
      await page.mouse.up();
      const flash = jump.find((s) => s.kind === 'pause');
      assert.ok(seen.includes(flash.hash), 'the heading\'s flash was on the canvas');
      await page.close();
    });

    test('the right button glides back to the contents, with no context menu', async () => {
      const page = await readerPage('right');
      await page.evaluate(() => {
        globalThis.menuAllowed = [];
        addEventListener('contextmenu', (e) => globalThis.menuAllowed.push(!e.defaultPrevented));
      });
      const p = await cellPoint(page, 20, 4);
      await page.mouse.move(p.x, p.y);
      await expectShows(page, frames('right')[1], 'the pointer on row 4');
      await page.mouse.down({ button: 'right' });
      await follow(page, 'right', frames('right').at(-1), 'the right button');
      await page.mouse.up({ button: 'right' });
      await page.mouse.click(p.x, p.y, { button: 'right' });
      assert.deepEqual(await page.evaluate(() => globalThis.menuAllowed), [false, false]);
      await page.close();
    });

    test('a wheel notch over the picture scrolls a line, as a click on a bar; with Ctrl it is the browser\'s', async () => {
      const page = await readerPage('down');
      await page.evaluate(() => {
        globalThis.wheelsKept = [];
        addEventListener('wheel', (e) => globalThis.wheelsKept.push(e.defaultPrevented));
      });
      const at = async () => {
        const hash = await steadyHash(page);
        return frames('down').find((f) => f.hash === hash);
      };
      const p = await cellPoint(page, 40, 12);
      await page.mouse.move(p.x, p.y);
      for (let i = 0; i < 10; ++i) await page.mouse.wheel({ deltaY: 100 });
      const down = await at();
      assert.equal(down && down.pos, 11, 'ten notches down, ten lines');
      for (let i = 0; i < 3; ++i) await page.mouse.wheel({ deltaY: -100 });
      const up = await at();
      assert.equal(up && up.pos, 8, 'three notches up, three lines');
      // Ctrl and the wheel, as a browser's zoom gets them; sent by the page
      // itself, as a real one would zoom the engine's later pages too.
      await page.evaluate(() => document.getElementById('screen').dispatchEvent(
        new WheelEvent('wheel', { deltaY: 100, ctrlKey: true, bubbles: true, cancelable: true })));
      await sleep(300);
      assert.equal((await at()).pos, 8, 'Ctrl and the wheel do not scroll the issue');
      const kept = await page.evaluate(() => globalThis.wheelsKept);
      assert.deepEqual([kept.slice(0, 13).every(Boolean), kept[13]], [true, false], 'only Ctrl\'s is left to the browser');
      await page.close();
    });

    test('beside the canvas the pointer stands on the nearest edge cell', async () => {
      const page = await readerPage('edges');
      const edge = frames('edges');
      const row12 = await cellPoint(page, 0, 12);
      await page.mouse.move(10, row12.y);  // in the black border on the left
      await expectShows(page, edge[1], 'column 0 from the left border');
      await page.mouse.move(1599, 999);  // below and right of the picture
      await expectShows(page, edge[2], 'the bottom right cell from the corner');
      const col40 = await cellPoint(page, 40, 0);
      await page.mouse.move(col40.x, 3);  // above it
      await expectShows(page, edge[3], 'row 0 from the top border');
      await page.close();
    });

    // A phone: its page at scale 1, with touch, upright and sideways.
    const phone = (width, height) => ({ width, height, isMobile: true, hasTouch: true });
    // A 1920x1080 screen at browser zoom `zoom`: its CSS pixels shrink and
    // the device pixels to one grow.
    const zoomed = (zoom) => ({ width: Math.round(1920 / zoom), height: Math.round(1080 / zoom), deviceScaleFactor: zoom });
    const kPhones = [[390, 844], [360, 640], [844, 390]];

    test('on a phone the whole picture is in sight at scale 1, with no shift, upright, sideways and turned', async () => {
      for (const [width, height] of kPhones) {
        const page = await openPage(session, async (p) => {
          await p.setViewport(phone(width, height));
          // Chromium reports the page's layout shifts; firefox has no such report.
          await p.evaluateOnNewDocument(() => {
            globalThis.shifts = 0;
            try {
              new PerformanceObserver((list) => list.getEntries().forEach((e) => (globalThis.shifts += e.value)))
                .observe({ type: 'layout-shift', buffered: true });
            } catch (unsupported) {}
          });
        });
        await expectShows(page, frames('farewell')[0], `the first frame at ${width}x${height}`);
        await page.waitForFunction(() => quillmor.state() === 'waiting');
        const inSight = async (w, h, what) => {
          await page.waitForFunction((w, h) => innerWidth === w && innerHeight === h, {}, w, h);
          await sleep(100);
          const got = await page.evaluate(() => {
            const r = document.getElementById('screen').getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
              scale: visualViewport.scale, scrollWidth: document.documentElement.scrollWidth,
              scrollHeight: document.documentElement.scrollHeight, shifts: globalThis.shifts };
          });
          const where = `${what} at ${w}x${h}: ${JSON.stringify(got)}`;
          assert.ok(got.left >= 0 && got.top >= 0 && got.right <= w + 0.01 && got.bottom <= h + 0.01, where);
          assert.ok(Math.abs(got.width / got.height - 1.8) < 0.01, `the picture's aspect, ${where}`);
          assert.ok(got.width >= Math.min(w, 1.8 * h) - 100, `the picture fills the page, ${where}`);
          assert.equal(got.scale, 1, `scale 1, ${where}`);
          assert.ok(got.scrollWidth <= w && got.scrollHeight <= h, `nothing to scroll, ${where}`);
          if (what === 'loaded') assert.equal(got.shifts, 0, `no layout shift, ${where}`);
        };
        await inSight(width, height, 'loaded');
        await page.setViewport(phone(height, width));
        await inSight(height, width, 'turned');
        await page.setViewport(phone(width, height));
        await inSight(width, height, 'turned back');
        await page.close();
      }
    });

    test('on a phone held upright the keys it lacks are under the picture and act as the PC\'s, held too', async () => {
      const page = await openPage(session, (p) => p.setViewport(phone(390, 844)));
      await expectShows(page, frames('farewell')[0], 'the first frame');
      await page.waitForFunction(() => quillmor.state() === 'waiting');
      // A touch screen: some engines say so at once, others once touched.
      const body = await cellPoint(page, 5, 12);
      await page.touchscreen.tap(body.x, body.y);
      await page.waitForSelector('#keys:not([hidden])');
      const keys = await page.$$eval('#keys button', (bs) => bs.map((b) => {
        const r = b.getBoundingClientRect();
        return { name: b.textContent, x: r.left + r.width / 2, y: r.top + r.height / 2, top: r.top };
      }));
      assert.deepEqual(keys.map((k) => k.name), ['Home', 'PgUp', 'PgDn', 'End', 'Esc']);
      const picture = await canvasBox(page);
      assert.ok(keys.every((k) => k.top >= picture.y + picture.height), 'the keys lie under the picture, not on it');
      const key = (name) => keys.find((k) => k.name === name);
      const top = () => page.evaluate(() => quillmor.top());
      // Held: PgDn moves two lines a refresh until let go.
      await page.touchscreen.touchStart(key('PgDn').x, key('PgDn').y);
      await sleep(300);
      await page.touchscreen.touchEnd();
      await steadyHash(page);
      const held = await top();
      assert.ok(held >= 5 && held % 2 === 1, `PgDn held moved on by twos (at ${held})`);
      // Each key is held until the view has answered it (a press over
      // within one frame's wait leaves no trace, as on the PC).
      const press = async (name, until) => {
        await page.touchscreen.touchStart(key(name).x, key(name).y);
        await page.waitForFunction(until, {}, held);
        await page.touchscreen.touchEnd();
      };
      await press('PgUp', (held) => quillmor.top() < held);
      await press('End', () => quillmor.top() === 203);
      await press('Home', () => quillmor.top() === 1);
      await page.waitForFunction(() => quillmor.state() === 'waiting');
      assert.equal(await top(), 1);
      // Sideways there is no room: no keys; a desktop never has them.
      await page.setViewport(phone(844, 390));
      await page.waitForSelector('#keys[hidden]');
      await page.setViewport(phone(390, 844));
      await page.waitForSelector('#keys:not([hidden])');
      await press('Esc', () => quillmor.state() === 'ended');
      await expectShows(page, final('farewell'), 'the farewell after the Esc key');
      // The line that says how to read again lies between the picture and
      // the keys, covered by neither.
      await page.waitForSelector('#again:not([hidden])');
      const line = await boxOf(page, '#again');
      const shown = await canvasBox(page);
      const keysTop = await page.$eval('#keys', (e) => e.getBoundingClientRect().top);
      assert.ok(line.y >= shown.y + shown.height && line.y + line.height <= keysTop + 0.5,
        `the line under the picture and above the keys (line ${line.y}..${line.y + line.height}, keys from ${keysTop})`);
      assert.equal(await page.evaluate((x, y) => document.elementFromPoint(x, y)?.id, line.x + line.width / 2,
        line.y + line.height / 2), 'again', 'nothing covers the line');
      await page.close();
      const desktop = await readerPage('farewell');
      assert.equal(await desktop.$eval('#keys', (k) => k.hidden), true, 'no keys on a desktop');
      await desktop.close();
    });

    test('a resize changes the scale and the pointer\'s mapping with it', async () => {
      const page = await readerPage('scaled');
      const [, hover, far] = frames('scaled');
      const entry = await cellPoint(page, 20, 23);
      await page.mouse.move(entry.x, entry.y);
      await expectShows(page, hover, 'entry 1 lit at scale 2');
      await resize(page, 2200, 1300, 2160);
      assert.deepEqual(await canvasBox(page), { x: 20, y: 50, width: 2160, height: 1200 });
      const cell = await cellPoint(page, 60, 5);
      await page.mouse.move(cell.x, cell.y);
      await expectShows(page, far, 'cell (60, 5) at scale 3');
      await resize(page, 800, 500, 720);
      assert.deepEqual(await canvasBox(page), { x: 40, y: 50, width: 720, height: 400 });
      // Smaller than the picture (a phone): all of it scaled down to fit,
      // its aspect kept, centred, with nothing to scroll; the pointer still
      // finds its cell.
      for (const [width, height, box] of [
        [600, 300, { x: 30, y: 0, width: 540, height: 300 }],
        [640, 360, { x: 0, y: (360 - 3200 / 9) / 2, width: 640, height: 3200 / 9 }],
      ]) {
        await page.setViewport({ width, height });
        await page.waitForFunction((w) => document.getElementById('screen').getBoundingClientRect().width === w,
          {}, box.width);
        const got = await canvasBox(page);
        for (const key of Object.keys(box)) assert.ok(Math.abs(got[key] - box[key]) < 0.01, `${key} ${got[key]}`);
        assert.deepEqual(await page.evaluate(() => [document.documentElement.scrollWidth <= innerWidth,
          document.documentElement.scrollHeight <= innerHeight]), [true, true], 'nothing to scroll');
        const farCell = await cellPoint(page, 60, 5);
        await page.mouse.move(farCell.x, farCell.y);
        await expectShows(page, far, `cell (60, 5) on a ${width}x${height} page`);
        const scaled = await cellPoint(page, 20, 23);
        await page.mouse.move(scaled.x, scaled.y);
        await expectShows(page, hover, `entry 1 lit on a ${width}x${height} page`);
      }
      await page.close();
    });

    test('focus loss releases a held key, and its next repeat holds it again', async () => {
      const page = await readerPage('down');
      await page.keyboard.down('ArrowDown');
      await sleep(300);
      const other = await session.browser.newPage();
      await other.bringToFront();  // the reader's page loses the focus
      const stopped = await steadyHash(page);
      const at = frames('down').find((f) => f.hash === stopped);
      assert.ok(at && at.pos > 1 && at.pos < 203, 'the view moved, then stopped with the focus gone');
      await sleep(300);
      assert.equal(await canvasHash(page), stopped, 'still stopped, the key still down');
      await page.bringToFront();
      await page.keyboard.down('ArrowDown');  // the key's repeat
      await sleep(300);
      await page.keyboard.up('ArrowDown');
      const after = await steadyHash(page);
      const moved = frames('down').find((f) => f.hash === after);
      assert.ok(moved && moved.pos > at.pos, 'the repeat moved the view again');
      await other.close();
      await page.close();
    });

    test('a blur that leaves the page shown lets go of a held key: the frames stop', async () => {
      // bringToFront() in the test above also hides the page in headless
      // engines, whose stopped clock would hide a key that was not let go.
      const page = await readerPage('down');
      await page.keyboard.down('ArrowDown');
      await sleep(300);
      assert.ok(await page.evaluate(() => quillmor.state()) !== 'waiting', 'the held key moves the view');
      await page.evaluate(() => dispatchEvent(new Event('blur')));
      assert.equal(await page.evaluate(() => document.visibilityState), 'visible');
      await page.waitForFunction(() => quillmor.state() === 'waiting', { timeout: 2000 });
      const stopped = await page.evaluate(() => quillmor.frames());
      await sleep(500);
      assert.equal(await page.evaluate(() => quillmor.frames()), stopped, 'no frame after the blur, the key still down');
      await page.keyboard.up('ArrowDown');
      await page.close();
    });

    test('a hidden page stops the clock and its glide goes on when shown', async () => {
      const page = await readerPage('glides');
      // Headless chromium never hides a page: the page is told it is hidden
      // as a browser tells it.
      const setHidden = (hidden) =>
        page.evaluate((h) => {
          Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
          document.dispatchEvent(new Event('visibilitychange'));
        }, hidden);
      await page.keyboard.press('End');
      // Hidden as soon as the glide is under way (it takes 41 refreshes).
      const glide = frames('glides');
      const until = performance.now() + 5000;
      for (let h = null; !glide.some((f) => f.hash === h && f.pos > 1) && performance.now() < until;) {
        h = await canvasHash(page);
      }
      await setHidden(true);
      const held = await steadyHash(page);
      const timers = await page.evaluate(() => quillmor.timerCallbacks);
      await sleep(500);
      assert.equal(await canvasHash(page), held, 'no frame while hidden');
      assert.equal(await page.evaluate(() => quillmor.timerCallbacks), timers, 'no timer while hidden');
      const stoppedAt = frames('glides').find((f) => f.hash === held);
      assert.ok(stoppedAt && stoppedAt.pos > 1 && stoppedAt.pos < 203,
        `hidden in the middle of the glide (stopped at ${stoppedAt ? stoppedAt.pos : 'no glide frame'})`);
      await setHidden(false);
      await follow(page, 'glides', frames('glides').find((f) => f.pos === 203), 'the glide after the page is shown');
      await page.close();
    });

    test('the seven keys are kept from the browser and every other key is left to it', async () => {
      const page = await readerPage('farewell');
      await page.evaluate(() => {
        globalThis.kept = {};
        addEventListener('keydown', (e) => (globalThis.kept[e.code] = e.defaultPrevented));
      });
      const seven = ['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End',
        'Numpad8', 'Numpad2', 'Numpad9', 'Numpad3', 'Numpad7', 'Numpad1'];
      const others = ['KeyA', 'Space', 'Tab', 'Enter', 'Digit2', 'Numpad5', 'ArrowLeft'];
      for (const code of [...seven, ...others, 'Escape']) await page.keyboard.press(code);
      const kept = await page.evaluate(() => globalThis.kept);
      for (const code of [...seven, 'Escape']) assert.equal(kept[code], true, `${code} kept from the browser`);
      for (const code of others) assert.equal(kept[code], false, `${code} left to the browser`);
      assert.equal(await page.evaluate(() => scrollY), 0);
      await expectShows(page, final('farewell'), 'the farewell');
      await page.close();
    });

    test('an idle page runs no timer, nor does the farewell', async () => {
      const page = await readerPage('farewell');
      await steadyHash(page);
      const count = () => page.evaluate(() => quillmor.timerCallbacks);
      const idle = await count();
      await sleep(1000);
      assert.equal(await count(), idle, 'timer callbacks while nothing happens');
      await page.keyboard.press('Escape');
      await expectShows(page, final('farewell'), 'the farewell');
      const ended = await count();
      await sleep(1000);
      assert.equal(await count(), ended, 'timer callbacks after the end');
      await page.close();
    });

    // Touch: the engine's own touch events (CDP's in chromium, WebDriver
    // BiDi's touch pointer in firefox).
    test('touch: a tap on an entry jumps to its chapter with the flash', async () => {
      const page = await readerPage('jump');
      const p = await cellPoint(page, 20, 23);
      await page.touchscreen.tap(p.x, p.y);
      const seen = await follow(page, 'jump', frames('jump').at(-1), 'the chapter jump from a tap');
      assert.ok(seen.includes(screens.jump.find((s) => s.kind === 'pause').hash), 'the heading\'s flash was on the canvas');
      await page.close();
    });

    test('touch: on a phone the first touch acts where it was aimed, though the keys it brings move the picture',
      async () => {
        const page = await openPage(session, (p) => p.setViewport(phone(390, 844)));
        await expectShows(page, frames('jump')[0], 'the first frame');
        await page.waitForFunction(() => quillmor.state() === 'waiting');
        const p = await cellPoint(page, 20, 23);
        await page.touchscreen.tap(p.x, p.y);
        await page.waitForFunction(() => quillmor.state() === 'waiting' && quillmor.top() > 1, { timeout: 8000 });
        assert.equal(await page.evaluate(() => quillmor.top()), 32, 'the tap on the first entry glided to it');
        assert.equal(await page.$eval('#keys', (k) => k.hidden), false, 'the keys are shown');
        await page.close();
      });

    test('touch: a tap on the footer bar scrolls one line, and holding it scrolls on', async () => {
      const page = await readerPage('bar');
      const at = async () => {
        const hash = await steadyHash(page);
        return frames('bar').find((f) => f.hash === hash);
      };
      const p = await cellPoint(page, 40, 24);
      await page.touchscreen.tap(p.x, p.y);
      const tapped = await at();
      assert.equal(tapped && tapped.pos, 2, 'one line after a tap');
      await page.touchscreen.touchStart(p.x, p.y);
      await sleep(400);
      await page.touchscreen.touchEnd();
      const held = await at();
      assert.ok(held && held.pos > 3, `a held bar scrolls on (at ${held && held.pos})`);
      await page.close();
    });

    test('touch: a long press glides back to the contents, as the right button', async () => {
      const page = await readerPage('right');
      const p = await cellPoint(page, 20, 4);
      await page.touchscreen.touchStart(p.x, p.y);
      await expectShows(page, frames('right')[1], 'the pointer on the touched cell');
      await sleep(300);
      assert.equal(await canvasHash(page), frames('right')[1].hash, 'no glide before the press is long');
      await follow(page, 'right', frames('right').at(-1), 'the long press');
      await page.touchscreen.touchEnd();
      await page.close();
    });

    test('touch: a vertical swipe moves the view a line per cell height, through the keys\' steps', async () => {
      const page = await readerPage('down');
      const cell = (await canvasBox(page)).height / 25;
      const at = async () => {
        const hash = await steadyHash(page);
        return frames('down').find((f) => f.hash === hash);
      };
      const p = await cellPoint(page, 40, 12);
      await page.touchscreen.touchStart(p.x, p.y);
      for (let i = 1; i <= 11; ++i) await page.touchscreen.touchMove(p.x, p.y - (i * cell) / 2);  // up 5.5 cells
      await page.touchscreen.touchEnd();
      const up = await at();
      assert.equal(up && up.pos, 6, 'five lines on for a finger moved up five and a half cells');
      await page.touchscreen.touchStart(p.x, p.y);
      await page.touchscreen.touchMove(p.x, p.y + 2.5 * cell);
      await page.touchscreen.touchEnd();
      const down = await at();
      assert.equal(down && down.pos, 4, 'two lines back for a finger moved down two and a half cells');
      await page.close();
    });

    test('the page\'s gestures are the picture\'s: a double tap there does nothing, pinch elsewhere is the browser\'s', async () => {
      const page = await readerPage('down');
      const p = await cellPoint(page, 40, 12);
      for (let i = 0; i < 2; ++i) await page.touchscreen.tap(p.x, p.y);
      await sleep(500);
      assert.deepEqual(await page.evaluate(() => [visualViewport.scale, scrollX, scrollY]), [1, 0, 0]);
      // Headless engines never zoom on a double tap, so what guards it is
      // looked at: the picture takes every touch gesture for itself, and
      // the rest of the page leaves pinching and zooming to the browser.
      assert.deepEqual(await page.evaluate(() => [document.getElementById('screen'), document.documentElement,
        document.body].map((e) => getComputedStyle(e).touchAction)), ['none', 'auto', 'auto']);
      await page.close();
    });

    // puppeteer reads the accessibility tree through CDP only: in firefox
    // the same outline is read from the elements and their roles.
    test('the whole issue is a document: landmarks, the logo as one image, the contents as links, headings', async () => {
      const page = await readerPage('farewell');
      const { names, canvas, shade } = await outline(page, engine);
      assert.deepEqual(names, expectedOutline());
      assert.equal(canvas, false, 'the canvas is decorative');
      assert.equal(shade, false, 'no shade block is read out');
      // Every line of every chapter is in the document, not only the screen's.
      const all = await page.$eval('#text', (t) => t.textContent);
      for (const k of [36, 52, 117, 170, 215]) assert.ok(all.includes(issueLine(k).trim()), `line ${k}`);
      await page.close();
    });

    test('keyboard only: Tab reaches the links with a visible ring, Enter glides and focuses the heading', async () => {
      const page = await readerPage('jump');
      const before = await page.screenshot({ encoding: 'base64' });
      const picture = await canvasHash(page);
      await page.keyboard.press('Tab');
      assert.equal((await outline(page, engine)).focused, 'link: ' + issueLine(23).trim());
      // The ring: pixels change around the link's cells, not in the picture.
      const box = await page.$eval('a[href="#chapter-1"]', (a) => {
        const r = a.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height };
      });
      const changed = await changedPixels(page, before, await page.screenshot({ encoding: 'base64' }));
      assert.ok(changed.count > 0, 'Tab changed no pixel');
      assert.ok(changed.left >= box.x - 5 && changed.right <= box.x + box.width + 5 &&
        changed.top >= box.y - 5 && changed.bottom <= box.y + box.height + 5,
        `the changed pixels ${JSON.stringify(changed)} lie around the link ${JSON.stringify(box)}`);
      assert.equal(await canvasHash(page), picture, 'the picture itself is unchanged');
      for (let i = 0; i < 3; ++i) await page.keyboard.press('Tab');
      assert.equal((await outline(page, engine)).focused, 'link: ' + issueLine(26).trim());
      // The view shows the focused entry: it followed the focus.
      await page.waitForFunction(() => quillmor.state() === 'waiting' && quillmor.top() <= 26 && quillmor.top() >= 4);
      await page.keyboard.press('Enter');
      const heading = 'heading 2: ' + issueLine(96).trim();
      assert.equal((await outline(page, engine)).focused, heading, 'the focus is on the chapter\'s heading');
      await page.waitForFunction(() => quillmor.state() === 'waiting' && quillmor.top() === 95, { timeout: 8000 });
      // Focus stays on what the user chose: a key that moves the view and
      // a mouse moved over the picture leave it there.
      await holdKeyPast(page, 'ArrowDown', 95);
      const p = await cellPoint(page, 40, 12);
      for (let i = 0; i < 5; ++i) await page.mouse.move(p.x + i * 20, p.y);
      await page.waitForFunction(() => quillmor.state() === 'waiting' && quillmor.top() > 95);
      assert.equal((await outline(page, engine)).focused, heading, 'the focus stayed');
      await page.close();
    });

    test('keyboard only: after a Tab, End still goes to the last page and the view stays there', async () => {
      const page = await readerPage('down');
      await page.keyboard.press('Tab');
      await page.keyboard.press('End');
      await page.waitForFunction(() => quillmor.state() === 'waiting' && quillmor.top() === 203, { timeout: 8000 });
      // The document scrolls as far as the view: were it shorter, the view
      // would follow it back from the end.
      const room = await page.$eval('#body', (b) => (b.scrollHeight - b.clientHeight) /
        parseFloat(getComputedStyle(document.getElementById('text')).getPropertyValue('--row')));
      assert.ok(room >= 202, `the document scrolls ${room} lines, not to line 203`);
      await sleep(500);
      await page.waitForFunction(() => quillmor.state() === 'waiting');
      assert.equal(await page.evaluate(() => quillmor.top()), 203, 'the view stayed at the end');
      await page.close();
    });

    test('the document is left alone while what it says stays the same', async () => {
      const page = await readerPage('scaled');
      await page.evaluate(() => {
        globalThis.changes = 0;
        new MutationObserver((m) => (globalThis.changes += m.length)).observe(document.getElementById('text'),
          { subtree: true, childList: true, characterData: true, attributes: true });
      });
      for (let i = 0; i < 20; ++i) {
        const p = await cellPoint(page, 2 + i * 3, 3 + (i % 15));
        await page.mouse.move(p.x, p.y);
        await sleep(20);
      }
      await page.waitForFunction(() => quillmor.state() === 'waiting');
      assert.equal(await page.evaluate(() => globalThis.changes), 0, 'changes to the document after 20 moves');
      await page.close();
    });

    // The text follows a glide by a shift of its lines: a scroll each
    // frame would restyle the document of text, and cost Firefox memory
    // for every one.
    test('a glide takes the text along over its cells, shifted, never scrolled', async () => {
      const page = await readerPage('down');
      await page.evaluate(() => {
        globalThis.scrolls = 0;
        document.getElementById('body').addEventListener('scroll', () => ++globalThis.scrolls);
      });
      await holdKeyPast(page, 'ArrowDown', 40);
      await page.waitForFunction(() => quillmor.state() === 'waiting');
      const got = {
        top: await page.evaluate(() => quillmor.top()),
        shown: await textTopLine(page),
        scrolls: await page.evaluate(() => globalThis.scrolls),
      };
      assert.ok(Math.abs(got.shown - got.top) < 0.05, `the text shows the view's top line: ${JSON.stringify(got)}`);
      assert.equal(got.scrolls, 0, `the text was scrolled: ${JSON.stringify(got)}`);
      await page.close();
    });

    test('the news region says the chapter reached, the end and the farewell, not each line', async () => {
      const page = await readerPage('jump');
      const news = () => page.$eval('[role=status]', (n) => n.textContent);
      assert.equal(await page.$eval('[role=status]', (n) => n.getAttribute('aria-live') ?? 'polite'), 'polite');
      await page.evaluate(() => {
        globalThis.said = [];
        new MutationObserver(() => globalThis.said.push(document.querySelector('[role=status]').textContent))
          .observe(document.querySelector('[role=status]'), { subtree: true, childList: true, characterData: true });
      });
      const p = await cellPoint(page, 20, 23);
      await page.mouse.move(p.x, p.y);
      await page.waitForFunction(() => quillmor.state() === 'waiting');
      await page.mouse.down();
      await page.waitForFunction(() => quillmor.state() === 'waiting' && quillmor.top() === 32, { timeout: 8000 });
      await page.mouse.up();
      assert.equal(await news(), issueLine(33).trim(), 'the chapter a click glided to');
      // A scroll through a chapter and into the next says the one reached
      // once the view stops, not the lines on the way.
      await holdKeyPast(page, 'ArrowDown', 39);
      await page.waitForFunction(() => quillmor.state() === 'waiting');
      assert.deepEqual(await page.evaluate(() => globalThis.said), [issueLine(33).trim(), issueLine(49).trim()]);
      await page.keyboard.press('End');
      await page.waitForFunction(() => quillmor.state() === 'waiting' && quillmor.top() === 203, { timeout: 8000 });
      assert.equal(await news(), `${issueLine(202).trim()}. The End`);
      await page.keyboard.press('Escape');
      await expectShows(page, final('farewell'), 'the farewell');
      await page.waitForFunction(() => /LOOSER/.test(document.querySelector('[role=status]').textContent));
      await page.close();
    });

    test('find-in-page finds chapter 2, and the view follows to it', async () => {
      const page = await readerPage('down');
      const words = issueLine(53).trim().split(' ').slice(1, 4).join(' ');
      assert.equal(await page.evaluate((w) => window.find(w), words), true, `"${words}" found`);
      await page.waitForFunction(() => quillmor.state() === 'waiting' && quillmor.top() > 30, { timeout: 8000 });
      const top = await page.evaluate(() => quillmor.top());
      assert.ok(top <= 53 && 53 <= top + 22, `line 53 on the screen (top ${top})`);
      await expectShows(page, frames('down').find((f) => f.pos === top), 'the picture at the found line');
      await page.close();
    });

    test('the view follows the reader\'s place to its line, aimed anew on its way there', async () => {
      // The document's body scrolled as a screen reader or a search scrolls
      // it, to first; while the view glides there, to then.
      for (const [first, passing, then] of [[150, 20, 60], [100, 40, 20]]) {
        const page = await readerPage('down');
        await textTopLine(page, first);
        await page.waitForFunction((passing) => quillmor.top() >= passing, {}, passing);
        await textTopLine(page, then);
        await page.waitForFunction(() => quillmor.state() === 'waiting');
        assert.equal(await page.evaluate(() => quillmor.top()), then, `to ${first}, then on the way to ${then}`);
        await expectShows(page, frames('down').find((f) => f.pos === then), `the picture at line ${then}`);
        await page.close();
      }
    });

    test('axe finds no violation of WCAG 2.1 A and AA nor of its best practices in any state', async () => {
      const check = async (page, state) => {
        const violations = await axeViolations(page);
        assert.deepEqual(violations, [], `${state}: ${JSON.stringify(violations)}`);
      };
      const page = await readerPage('jump');
      await check(page, 'the first frame');
      await page.keyboard.press('Tab');
      await check(page, 'a link focused');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => quillmor.state() === 'waiting' && quillmor.top() === 32, { timeout: 8000 });
      await check(page, 'a chapter, its heading focused');
      await page.keyboard.press('End');
      await page.waitForFunction(() => quillmor.state() === 'waiting' && quillmor.top() === 203, { timeout: 8000 });
      await check(page, 'the end');
      await page.keyboard.press('Escape');
      await expectShows(page, final('farewell'), 'the farewell');
      await check(page, 'the farewell');
      await page.close();
      const phone = await openPage(session, (p) => p.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: engine === 'chromium' }));
      await phone.waitForFunction(() => quillmor.state() === 'waiting');
      await check(phone, 'a phone');
      await phone.close();
      const failed = await openPage(session, (p) => p.evaluateOnNewDocument(() => (globalThis.quillmorStorageBytes = 64)));
      await failed.waitForSelector('#message:not([hidden])');
      await check(failed, 'the fatal-error message');
      await failed.close();
    });

    test('from the disk, index.html names quillmor.html, which works', async () => {
      const folder = path.resolve(process.env.QUILLMOR_WEB_DIR);
      // As a user's browser has it: Firefox's default profile lets a page
      // from the disk read no other file (puppeteer's profile does).
      const own = engine === 'firefox' ? await openBrowser(folder, engine, {}, kFirefoxDefaults) : session;
      try {
        const page = await openPage(own, null, pathToFileURL(path.join(folder, 'index.html')).href);
        await page.waitForSelector('#disk:not([hidden])');
        assert.match(await page.$eval('#disk', (m) => m.textContent),
          /^Opened from the disk, this page cannot load its module\. Open quillmor\.html, one folder up: it is the whole page in one file\.$/);
        assert.doesNotMatch(await page.$eval('#disk', (m) => m.textContent), /run\.sh/);
        // The link leads to the one file beside the folder, as the build
        // and the package lay them out.
        await Promise.all([page.waitForNavigation(), page.click('#disk a')]);
        assert.equal(page.url(), pathToFileURL(path.join(folder, '..', 'quillmor.html')).href);
        await expectShows(page, frames('farewell')[0], 'the first frame of quillmor.html from the link');
        await page.close();
      } finally {
        if (own !== session) await own.close();
      }
      const one = await openPage(session, null, pathToFileURL(path.join(folder, '..', 'quillmor.html')).href);
      await expectShows(one, frames('farewell')[0], 'the first frame of quillmor.html');
      await one.waitForFunction(() => quillmor.state() === 'waiting');
      await one.keyboard.press('Escape');
      await expectShows(one, final('farewell'), 'the farewell of quillmor.html');
      await one.close();
    });

    // The page's kept copy as the service worker keeps it: the names of its
    // caches, and the files of each, by their path.
    const keptFiles = (page) => page.evaluate(async () => {
      const kept = {};
      for (const name of await caches.keys()) {
        kept[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
      }
      return kept;
    });
    // Waits until the worker is active and keeps exactly the files of
    // folder, each once, in one cache.
    async function expectKept(page, folder, what) {
      const want = fs.readdirSync(folder).filter((f) => f !== 'sw.js').sort();
      const until = performance.now() + 15000;
      let kept;
      do {
        kept = await page.evaluate(async () => (await navigator.serviceWorker.ready).active?.state === 'activated') &&
          await keptFiles(page);
        if (kept && Object.keys(kept).length === 1 && JSON.stringify(Object.values(kept)[0]) === JSON.stringify(want)) {
          return Object.keys(kept)[0];
        }
        await sleep(100);
      } while (performance.now() < until);
      assert.fail(`${what}: the worker keeps ${JSON.stringify(kept)}, not ${want.join(' ')}`);
    }

    test('once loaded, the page loads again and draws its first frame with the server stopped', async () => {
      const own = await openBrowser(process.env.QUILLMOR_WEB_DIR, engine);
      try {
        const page = await openPage(own);
        await expectShows(page, frames('farewell')[0], 'the first frame, served');
        // Kept once: the page as index.html, not also as the folder.
        await expectKept(page, process.env.QUILLMOR_WEB_DIR, 'served');
        assert.equal(await page.evaluate(() => document.querySelector('link[rel=manifest]').href),
          own.url + 'quillmor.webmanifest');
        const manifest = await (await fetch(own.url + 'quillmor.webmanifest')).json();
        assert.equal(manifest.display, 'standalone');
        // The installed app turns with the device, and keeps its identity
        // when its start address changes.
        assert.equal(manifest.orientation, undefined);
        assert.equal(new URL(manifest.id, own.url + manifest.start_url).href, own.url);
        await own.stopServer();
        await assert.rejects(fetch(own.url), 'the server is stopped');
        await page.reload();
        await expectShows(page, frames('farewell')[0], 'the first frame with the server stopped');
        await page.waitForFunction(() => quillmor.state() === 'waiting');
        await page.keyboard.press('Escape');
        await expectShows(page, final('farewell'), 'the farewell with the server stopped');
      } finally {
        await own.close();
      }
    });

    // A later build of the page in folder: another module (the same one
    // with a custom section, which changes nothing it does), another title
    // and the worker's new version, all under new names.
    function writeLaterBuild(folder) {
      const { script, module } = pageFiles(folder);
      const bytes = fs.readFileSync(path.join(folder, module));
      const section = Buffer.from([0, 8, 7, ...Buffer.from('version')]);  // a custom section named "version"
      const laterModule = module.replace(/\.[0-9a-f]+\.wasm$/, '.00000002.wasm');
      fs.writeFileSync(path.join(folder, laterModule), Buffer.concat([bytes, section]));
      fs.rmSync(path.join(folder, module));
      const html = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
      fs.writeFileSync(path.join(folder, 'index.html'),
        html.replace('<title>Quillmor issue #0000001</title>', '<title>Quillmor issue #0000001, later</title>')
          .replace(`data-module="${module}"`, `data-module="${laterModule}"`));
      const worker = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8');
      fs.writeFileSync(path.join(folder, 'sw.js'),
        worker.replace(/quillmor-[0-9a-f]+/, 'quillmor-00000002').replace(module, laterModule));
      return { script, module: laterModule };
    }

    test('a new version is served whole, online and offline, under HTTP caching too', async () => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmor-versions-'));
      fs.cpSync(process.env.QUILLMOR_WEB_DIR, folder, { recursive: true });
      // As static hosts send it: kept for ten minutes.
      const own = await openBrowser(folder, engine, { cacheControl: 'max-age=600' });
      try {
        const page = await openPage(own);
        await expectShows(page, frames('farewell')[0], 'the first version');
        const first = await expectKept(page, folder, 'the first version');
        const later = writeLaterBuild(folder);
        await page.reload();
        await page.waitForFunction(() => quillmor.state() === 'waiting');
        // The page and its module go together: the later page runs the
        // later module, or the first page (kept by the HTTP cache) the first.
        const shown = async () => page.evaluate(() => [document.title, quillmor.module]);
        let [title, module] = await shown();
        assert.ok(title.endsWith(', later') === (module === later.module), `${title} runs ${module}`);
        if (!title.endsWith(', later')) {
          // Reloaded past the HTTP cache, as the browser will in ten minutes.
          await page.setCacheEnabled(false);
          await page.reload();
          await page.waitForFunction(() => quillmor.state() === 'waiting');
          await page.setCacheEnabled(true);
          [title, module] = await shown();
        }
        assert.deepEqual([title, module], ['Quillmor issue #0000001, later', later.module]);
        await expectShows(page, frames('farewell')[0], 'the later version');
        assert.notEqual(await expectKept(page, folder, 'the later version'), first, 'a cache of its own');
        await own.stopServer();
        await page.reload();
        await page.waitForFunction(() => quillmor.state() === 'waiting');
        assert.deepEqual(await shown(), ['Quillmor issue #0000001, later', later.module], 'offline');
        await expectShows(page, frames('farewell')[0], 'the later version offline');
      } finally {
        await own.close();
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });

    test('a server that takes requests and never answers gives way to the kept copy within seconds', async () => {
      const own = await openBrowser(process.env.QUILLMOR_WEB_DIR, engine);
      try {
        const page = await openPage(own);
        await expectShows(page, frames('farewell')[0], 'the first frame, served');
        await expectKept(page, process.env.QUILLMOR_WEB_DIR, 'served');
        own.stall(true);
        await page.evaluate(() => (globalThis.beforeReload = true));
        const started = performance.now();
        page.reload().catch(() => {});  // its load event may wait on the stalled requests
        await page.waitForFunction(() => !globalThis.beforeReload && globalThis.quillmor?.state() === 'waiting',
          { timeout: 30000 });
        await expectShows(page, frames('farewell')[0], 'the first frame from the kept copy');
        const seconds = (performance.now() - started) / 1000;
        console.log(`${engine}: the kept copy took over from a stalled server in ${seconds.toFixed(1)} s`);
        assert.ok(seconds < 20, `${seconds.toFixed(1)} s`);
      } finally {
        own.stall(false);
        await own.close();
      }
    });

    test('the start waits for its refreshes on timers, never holding the page\'s thread', async () => {
      const page = await openPage(session);
      await expectShows(page, frames('farewell')[0], 'the first frame');
      await page.waitForFunction(() => quillmor.state() === 'waiting');
      // The first frame is drawn twice (the second time with the pointer's
      // first reading), each after a refresh's wait.
      assert.ok(await page.evaluate(() => quillmor.timerCallbacks) >= 2, 'the start\'s refreshes were waited on timers');
      await page.close();
    });

    test('the page loads its own files only, whatever type the server gives the module', async () => {
      const { script, module } = pageFiles(process.env.QUILLMOR_WEB_DIR);
      const requests = [];
      const page = await openPage(session, async (p) => {
        p.on('request', (r) => r.url().startsWith('http') && requests.push(r.url()));
        // A server that does not know the .wasm type.
        const wasm = fs.readFileSync(path.join(process.env.QUILLMOR_WEB_DIR, module));
        await p.setRequestInterception(true);
        p.on('request', (r) => {
          if (!r.url().endsWith('/' + module)) return r.continue();
          return r.respond({ status: 200, contentType: 'application/octet-stream', body: wasm });
        });
      }, session.url, { fresh: true });  // no service worker of an earlier page answers for the server
      await expectShows(page, frames('farewell')[0], 'the first frame');
      // Its own files only: the three, and the icons, the manifest and the
      // service worker where the browser asks for them.
      const own = ['', script, module, 'icon.svg', 'icon-192.png', 'quillmor.webmanifest', 'sw.js'];
      const asked = [...new Set(requests)];
      for (const url of asked) assert.ok(own.some((f) => url === session.url + f), `asked for ${url}`);
      for (const f of own.slice(0, 3)) assert.ok(asked.includes(session.url + f), `did not ask for ${f}`);
      await page.close();
    });

    test('on a display of 1.5 device pixels a CSS pixel the scale counts device pixels', async () => {
      const page = await openPage(session, (p) => p.setViewport({ width: 1000, height: 600, deviceScaleFactor: 1.5 }));
      await expectShows(page, frames('scaled')[0], 'the first frame');
      // 1500x900 device pixels hold the picture twice over: 960x533.3 CSS pixels.
      await page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 960);
      const box = await canvasBox(page);
      assert.equal(box.x, 20);
      assert.ok(Math.abs(box.height - 1600 / 3) < 0.01, `height ${box.height}`);
      const entry = await cellPoint(page, 20, 23);
      await page.mouse.move(entry.x, entry.y);
      await expectShows(page, frames('scaled')[1], 'entry 1 lit at scale 2 on 1.5 device pixels a CSS pixel');
      await page.close();
    });

    // Browser zoom: the page's CSS pixels shrink and the device pixels to
    // one grow. Each case is a 1920x1080 screen zoomed in: the picture grows
    // while a larger whole scale fits, in device pixels or in CSS pixels,
    // and the text lies over its cells at every scale.
    test('browser zoom enlarges the picture where there is room, the text over its cells', async () => {
      for (const { zoom, box } of [
        { zoom: 1.25, box: { x: 48, y: 32, width: 1440, height: 800 } },
        { zoom: 1.5, box: { x: 160, y: 280 / 3, width: 960, height: 1600 / 3 } },
        { zoom: 2.5, box: { x: 24, y: 16, width: 720, height: 400 } },
      ]) {
        const page = await openPage(session, (p) => p.setViewport(zoomed(zoom)));
        await expectShows(page, frames('scaled')[0], `the first frame at zoom ${zoom}`);
        await page.waitForFunction(() => quillmor.state() === 'waiting');
        const got = {
          ratio: await page.evaluate(() => devicePixelRatio),
          canvas: await canvasBox(page),
          text: await boxOf(page, '#text'),
          link: await boxOf(page, 'a[href="#chapter-1"]'),
        };
        const where = `at zoom ${zoom}: ${JSON.stringify(got)}`;
        assert.equal(got.ratio, zoom, `device pixels to a CSS pixel, ${where}`);
        for (const key of Object.keys(box)) {
          assert.ok(Math.abs(got.canvas[key] - box[key]) < 0.01, `the canvas's ${key}, ${where}`);
          assert.ok(Math.abs(got.text[key] - box[key]) < 0.01, `the text layer's ${key}, ${where}`);
        }
        // The first entry's link on the cells of its line (row 23), from its
        // first letter's column.
        const unit = box.width / 720;
        const col = issueLine(23).length - issueLine(23).trimStart().length + 1;
        const middle = got.link.y + got.link.height / 2 - box.y;
        assert.ok(Math.abs(middle - 23.5 * 16 * unit) < 4 * unit, `the link's row, ${where}`);
        assert.ok(Math.abs(got.link.x - box.x - col * 9 * unit) < 4.5 * unit, `the link's column, ${where}`);
        const entry = await cellPoint(page, 20, 23);
        await page.mouse.move(entry.x, entry.y);
        await expectShows(page, frames('scaled')[1], `entry 1 lit under the pointer at zoom ${zoom}`);
        await page.close();
      }
    });

    // Till the module draws, the page's title and its word that it is
    // loading are its text (its largest paint); once the picture is drawn
    // nothing shows beside it, however close it comes to the page's edge,
    // and the title is still there for its readers.
    test('beside the drawn picture the page is bare, near its edge too, its title still read', async () => {
      for (const [what, viewport] of [
        ['a phone held sideways', phone(844, 390)],
        ['zoom 2.5', zoomed(2.5)],
        ['a desktop', { width: 1600, height: 1000 }],
      ]) {
        const page = await openPage(session, async (p) => {
          await p.setViewport(viewport);
          // Chromium reports the largest paint; firefox has no such report.
          await p.evaluateOnNewDocument(() => {
            globalThis.largest = [];
            try {
              new PerformanceObserver((list) => list.getEntries().forEach((e) => largest.push(e.element?.id || e.element?.tagName)))
                .observe({ type: 'largest-contentful-paint', buffered: true });
            } catch (unsupported) {}
          });
        });
        await expectShows(page, frames('farewell')[0], `the first frame on ${what}`);
        await page.waitForFunction(() => quillmor.state() === 'waiting');
        const shot = await page.screenshot({ encoding: 'base64' });
        const beside = await page.evaluate(async (png) => {
          const image = await createImageBitmap(await (await fetch('data:image/png;base64,' + png)).blob());
          const drawn = new OffscreenCanvas(image.width, image.height).getContext('2d');
          drawn.drawImage(image, 0, 0);
          const { data, width } = drawn.getImageData(0, 0, image.width, image.height);
          // The canvas in screenshot pixels, with the one its edge may blend.
          const r = document.getElementById('screen').getBoundingClientRect();
          const [left, top, right, bottom] = [r.left, r.top, r.right, r.bottom].map((v) => v * devicePixelRatio);
          const found = { count: 0, first: null, canvas: [left, top, right, bottom] };
          for (let i = 0; i < data.length; i += 4) {
            const x = (i / 4) % width;
            const y = Math.floor(i / 4 / width);
            if (x >= left - 1 && x < right + 1 && y >= top - 1 && y < bottom + 1) continue;
            if (data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 0) continue;
            found.count += 1;
            found.first ??= [x, y];
          }
          return found;
        }, shot);
        assert.equal(beside.count, 0, `pixels beside the picture on ${what}: ${JSON.stringify(beside)}`);
        assert.equal(await page.$eval('main > h1', (h) => h.textContent), 'Quillmor issue #0000001');
        if (engine === 'chromium') {
          const largest = await page.evaluate(() => largest);
          assert.ok(['H1', 'loading'].includes(largest.at(-1)), `the largest paint on ${what}: ${largest}`);
        }
        await page.close();
      }
    });

    test('the server gives the folder\'s files only, the module as application/wasm', async () => {
      const wasm = await fetch(session.url + pageFiles(process.env.QUILLMOR_WEB_DIR).module);
      assert.equal(wasm.headers.get('content-type'), 'application/wasm');
      for (const outside of ['..%2fCMakeCache.txt', '%2e%2e/CMakeCache.txt', 'nothing.html']) {
        assert.equal((await fetch(session.url + outside)).status, 404, outside);
      }
    });

    test('the manifest\'s icons are PNG and SVG pictures of the sizes it states', async () => {
      const where = session.url + 'quillmor.webmanifest';
      const manifest = await (await fetch(where)).json();
      assert.deepEqual(manifest.icons.map((icon) => icon.type).sort(), ['image/png', 'image/svg+xml']);
      const page = await openPage(session);
      for (const icon of manifest.icons) {
        const url = new URL(icon.src, where).href;
        const served = await fetch(url);
        assert.equal(served.status, 200, url);
        assert.equal(served.headers.get('content-type'), icon.type, url);
        // The browser decodes it, as a launcher would.
        const size = await page.evaluate(async (src) => {
          const image = new Image();
          image.src = src;
          await image.decode();
          return `${image.naturalWidth}x${image.naturalHeight}`;
        }, url);
        // A drawing fits any size; a raster is the size it states.
        assert.equal(icon.sizes, icon.type === 'image/svg+xml' ? 'any' : size, url);
      }
      await page.close();
    });

    test('the page\'s files stay within 48 KB (20 KB with gzip), and so does quillmor.html', () => {
      const folder = process.env.QUILLMOR_WEB_DIR;
      const { files, bytes, gzipped } = folderSizes(folder);
      // Every file the page serves is counted, the raster icon too.
      const { script, module } = pageFiles(folder);
      assert.deepEqual(files.map((f) => f.name).sort(),
        ['icon-192.png', 'icon.svg', 'index.html', module, script, 'quillmor.webmanifest', 'sw.js'].sort());
      assert.ok(bytes <= 48 * 1024, `the folder holds ${bytes} bytes`);
      assert.ok(gzipped <= 20 * 1024, `the folder holds ${gzipped} bytes with gzip`);
      const one = fs.statSync(path.join(folder, '..', 'quillmor.html')).size;
      assert.ok(one <= 48 * 1024, `quillmor.html is ${one} bytes`);
    });

    test('the fatal-error path shows its message as text in the page', async () => {
      const page = await openPage(session, (p) => p.evaluateOnNewDocument(() => (globalThis.quillmorStorageBytes = 64)));
      await page.waitForSelector('#message:not([hidden])');
      assert.match(await page.$eval('#message', (m) => m.textContent), /^Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\.$/);
      assert.equal(await page.$eval('#screen', (c) => c.hidden), true);
      await page.close();
    });

    test('a browser that cannot run the module says so in one sentence', async () => {
      const page = await openPage(session, (p) => p.evaluateOnNewDocument(() => delete globalThis.WebAssembly));
      await page.waitForSelector('#message:not([hidden])');
      assert.match(await page.$eval('#message', (m) => m.textContent), /^[^.]*WebAssembly[^.]*\.$/);
      await page.close();
    });
  });
}
