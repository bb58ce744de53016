// The reader in a browser page: runs the program's module, shows its
// picture on the canvas, feeds it the keys as the PC keyboard's scan codes
// and the pointer as the mouse driver's cell, and keeps a text alternative
// beside the picture.
import { kLeft, kRight, TouchGestures } from './gestures.mjs';
import { Keys } from './keys.mjs';
import { placePicture } from './layout.mjs';
import { loadFailure, loadModule } from './loading.mjs';
import { Reader } from './reader.mjs';
import { TextView } from './text_view.mjs';

const canvas = document.getElementById('screen');
const message = document.getElementById('message');
const inline = document.getElementById('module');  // the one-file page's module
// The module the page names beside its script (each named by its content's
// hash, so that the page runs only with its own).
const moduleFile = document.currentScript?.dataset.module ?? 'quillmor.wasm';

// What the page has seen, for its tests and benchmark.
const record = {
  module: moduleFile,
  timerCallbacks: 0, startMs: 0, presents: 0, presentMs: 0, longestPresentMs: 0,
  frames: () => 0,
  state: () => 'running',  // 'running', 'sleeping', 'waiting' (for input) or 'ended'
};
globalThis.quillmor = record;

// Shows a sentence in place of the picture; the words link.name in it, if
// given, become a link to link.href.
function say(text, link) {
  canvas.hidden = true;
  textView.element.hidden = true;
  const at = link ? text.indexOf(link.name) : -1;
  if (at < 0) {
    message.textContent = text;
  } else {
    const a = document.createElement('a');
    a.href = link.href;
    a.textContent = link.name;
    message.replaceChildren(text.slice(0, at), a, text.slice(at + link.name.length));
  }
  message.hidden = false;
}

// The run under way and what feeds it; null until the module is there.
let reader = null;
let keys = null;
let touch = null;
let image = null;
let view = null;  // the picture's placement (layout.mjs)
const context = canvas.getContext('2d', { alpha: false });
const live = () => reader !== null && reader.live;

const textView = new TextView(document.getElementById('text'), (col, row) => click(col, row));

function layout() {
  view = placePicture({ width: innerWidth, height: innerHeight, ratio: devicePixelRatio || 1 }, reader.exports);
  const { width, height } = canvas;
  canvas.style.imageRendering = view.smooth ? 'auto' : '';  // smoothed: a pixel dropped would cut the glyphs
  canvas.style.left = view.left + 'px';
  canvas.style.top = view.top + 'px';
  canvas.style.width = width * view.unit + 'px';
  canvas.style.height = height * view.unit + 'px';
}

// A point of the page (CSS pixels) to the module, for its cell.
function pointTo(x, y) {
  reader.exports.web_pointer((x - view.originX) * view.factor, (y - view.originY) * view.factor);
}

const cellHeight = () => reader.exports.web_cell_height() * view.unit;

// The mouse (and a pen): the pointer's cell and both buttons as they are.
function mouse(event) {
  pointTo(event.clientX, event.clientY);
  reader.exports.web_button(kLeft, event.buttons & 1);
  reader.exports.web_button(kRight, event.buttons & 2);
  reader.input();
}

// A left click on cell (col, row), as a tap there.
function click(col, row) {
  if (!live()) return;
  const exports = reader.exports;
  pointTo(view.left + (col + 0.5) * exports.web_cell_width() * view.unit, view.top + (row + 0.5) * cellHeight());
  touch.buttons.press(kLeft);
  touch.buttons.letGo(kLeft);
  touch.settle();
}

// Every held key is let go, and the buttons with them: the page no longer
// hears about them.
function releaseAll() {
  if (!live()) return;
  keys.releaseAll();
  touch.clear();
  reader.input();
}

function start(instance, newReader) {
  reader = newReader;
  reader.hidden = () => document.hidden;
  reader.attach(instance, globalThis.quillmorStorageBytes);
  const exports = instance.exports;
  const rows = () => exports.web_picture_height() / exports.web_cell_height();
  keys = new Keys(exports, () => reader.input());
  touch = new TouchGestures({
    pointTo,
    button: (which, down) => exports.web_button(which, down ? 1 : 0),
    buttonReads: (which) => exports.web_button_reads(which),
    key: (code, down) => keys.feed(code, down),
    frames: () => exports.web_frames(),
    waiting: () => reader.state === 'waiting',
    input: () => reader.input(),
  }, {
    rowAt: (y) => Math.min(rows() - 1, Math.max(0, Math.floor((y - view.top) / cellHeight()))),
    cellHeight,
    get rows() {
      return rows();
    },
  });
  record.frames = () => exports.web_frames();
  record.state = () => reader.state;
  layout();
  reader.start();
}

// The hooks of a run: the picture to the canvas, the text alternative when
// the view settles (never in the frames of a glide), the end.
function newReader() {
  const hooks = {
    present: () => {
      const exports = reader.exports;
      if (!image) {
        const width = exports.web_picture_width();
        const height = exports.web_picture_height();
        image = new ImageData(new Uint8ClampedArray(exports.memory.buffer, exports.web_pixels(), width * height * 4),
          width, height);
      }
      context.putImageData(image, 0, 0);
    },
    waiting: () => {
      if (!record.startMs) record.startMs = performance.now() - reader.startedMs;
      textView.describe(reader.exports, record.presents, false);
    },
    ran: () => live() && touch.settle(),
    ended: (code, output) => {
      if (code !== 0) say(output.trim());  // the fatal-error message
      else textView.describe(reader.exports, record.presents, true);
    },
    failed: (error) => say('The issue stopped with an internal error: ' + error.message),
  };
  return new Reader(hooks, record);
}

addEventListener('keydown', (event) => {
  if (live() && keys.key(event.code, true)) event.preventDefault();  // the seven keys never scroll the page
});
addEventListener('keyup', (event) => {
  if (live() && keys.key(event.code, false)) event.preventDefault();
});
addEventListener('blur', releaseAll);
document.addEventListener('visibilitychange', () => {
  if (document.hidden) releaseAll();
  if (reader) reader.shown();
});
// Pointer events bring the mouse, pens and touch alike.
addEventListener('pointermove', (event) => {
  if (!live()) return;
  if (event.pointerType === 'touch') touch.move(event.pointerId, event.clientX, event.clientY);
  else mouse(event);
});
addEventListener('pointerdown', (event) => {
  if (!live()) return;
  // While a button is down the pointer is followed beyond the page too.
  if (event.target instanceof Element) event.target.setPointerCapture(event.pointerId);
  if (event.pointerType === 'touch') touch.down(event.pointerId, event.clientX, event.clientY);
  else mouse(event);
});
addEventListener('pointerup', (event) => {
  if (!live()) return;
  if (event.pointerType === 'touch') touch.up(event.pointerId);
  else mouse(event);
});
addEventListener('pointercancel', (event) => live() && event.pointerType === 'touch' && touch.up(event.pointerId, true));
addEventListener('contextmenu', (event) => event.preventDefault());
addEventListener('resize', () => reader && layout());

async function begin() {
  if (typeof WebAssembly !== 'object') {
    say('This browser cannot show the issue: it does not run WebAssembly.');
    return;
  }
  // Served, the page keeps its files for the next load without the server.
  if (!inline && location.protocol !== 'file:' && 'serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
  const run = newReader();
  let instance;
  try {
    instance = await WebAssembly.instantiate(await loadModule(inline, moduleFile), run.imports());
  } catch (error) {
    const failure = loadFailure(location.protocol);
    say(failure.text, failure.link);
    return;
  }
  start(instance, run);
}
begin();
