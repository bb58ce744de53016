// The reader in a browser page: runs the program's module, shows its
// picture on the canvas, feeds it the keys as the PC keyboard's scan codes
// and the pointer as the mouse driver's cell, and lays the issue over the
// picture as a document of text.
import { kLeft, kRight, TouchGestures } from './gestures.mjs';
import { Keys } from './keys.mjs';
import { placePicture } from './layout.mjs';
import { loadFailure, loadModule } from './loading.mjs';
import { Reader } from './reader.mjs';
import { TextView } from './text_view.mjs';
import { WheelNotches } from './wheel.mjs';

const canvas = document.getElementById('screen');
const message = document.getElementById('message');
const disk = document.getElementById('disk');
const loading = document.getElementById('loading');
const again = document.getElementById('again');  // after the farewell: how to read again
// The keys a phone lacks, under the picture, for a touch screen held
// upright (where there is room); never on a desktop, nor on the picture.
const screenKeys = document.getElementById('keys');
let touched = navigator.maxTouchPoints > 0;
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
  top: () => 0,  // the top line of the last frame drawn
};
globalThis.quillmor = record;

// Shows a sentence in place of the picture, or the page's message for a
// page from the disk (text null).
function say(text) {
  canvas.hidden = true;
  textView.element.hidden = true;
  const shown = text === null ? disk : message;
  if (text !== null) message.textContent = text;
  shown.hidden = false;
  loading.hidden = true;
}

// The run under way and what feeds it; null until the module is there.
let reader = null;
let keys = null;
let touch = null;
let jumping = -1;  // a contents link followed: its entry, until the view glides to it
// The reader's place the view is on its way to (a top line), 0 when none.
let following = 0;
let image = null;
let view = null;  // the picture's placement (layout.mjs)
let context = null;
let compiled = null;  // the module, for each new run
let restartKey = null;  // the key that began this run, whose repeats it ignores
const live = () => reader !== null && reader.live;
// The farewell is on the page, which waits for a key, click or tap.
const over = () => reader !== null && reader.state === 'ended' && !again.hidden;

const textView = new TextView(document.getElementById('text'), document.getElementById('news'), {
  jump: (entry) => {
    if (!live()) return;
    touch.swipe.clear();
    following = 0;
    jumping = entry;
    goOn();
  },
  // The view goes to the reader's place as a swipe goes, through the
  // keys' own steps. Aimed anew on its way, it goes on from where it was
  // going: a step under way is already decided, one line beyond the
  // picture's top line.
  follow: (top) => {
    if (!live() || jumping >= 0) return;
    touch.swipe.add(top - (following || reader.exports.web_top_line()));
    following = top;
    goOn();
  },
});

// The reader's own keys or buttons take over from a link or the following
// of the reader's place.
function takeOver() {
  if (following) touch.swipe.clear();
  following = 0;
  jumping = -1;
  textView.forget();
}

// A link's glide, once the program waits: a click on its entry, or first
// the right button's glide back to the contents when the entry is not on
// the screen.
function jump() {
  if (jumping < 0 || reader.state !== 'waiting' || touch.buttons.pressed.size) return;
  const exports = reader.exports;
  const row = exports.web_toc_line(jumping) - exports.web_top_line() + 1;
  if (row >= 1 && row < exports.web_picture_height() / exports.web_cell_height() - 1) {
    const col = exports.web_toc_first_col(jumping);
    jumping = -1;
    click(col, row);
  } else {
    touch.buttons.press(kRight);
    touch.buttons.letGo(kRight);
    touch.settle();
  }
}

// After each run and each request: the link's glide and the view's steps
// to the reader's place go on.
function goOn() {
  jump();
  touch.settle();
}

function layout() {
  screenKeys.hidden = !(touched && innerHeight > innerWidth);
  // Beside the picture, not on it: the keys under it, and the line after
  // the farewell above the keys.
  const keysHeight = screenKeys.offsetHeight;
  again.style.bottom = keysHeight + 'px';
  const below = keysHeight + (again.hidden ? 0 : again.offsetHeight);
  view = placePicture({ width: innerWidth, height: innerHeight - below, ratio: devicePixelRatio || 1 },
    reader.exports);
  const { width, height } = canvas;
  canvas.style.imageRendering = view.smooth ? 'auto' : '';  // smoothed: a pixel dropped would cut the glyphs
  canvas.style.visibility = 'visible';  // till now hidden, so that it never shows where it does not stay
  // The document of text lies on the picture.
  for (const e of [canvas, textView.element]) {
    Object.assign(e.style, {
      left: view.left + 'px', top: view.top + 'px', width: width * view.unit + 'px', height: height * view.unit + 'px',
    });
  }
  textView.layout(reader.exports.web_cell_height() * view.unit, reader.exports.web_cell_width() * view.unit);
}

// A point of the page (CSS pixels) to the module, for its cell.
function pointTo(x, y) {
  reader.exports.web_pointer((x - view.originX) * view.factor, (y - view.originY) * view.factor);
}

const cellHeight = () => reader.exports.web_cell_height() * view.unit;

// The mouse (and a pen): the pointer's cell and both buttons as they are.
function mouse(event) {
  if (event.buttons) takeOver();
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
  takeOver();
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
  record.top = () => exports.web_top_line();
  record.state = () => reader.state;
  layout();
  reader.start();
}

// The hooks of a run: the picture to the canvas and the document's scroll
// with it, the document's news when the view settles (never in the frames
// of a glide), the end.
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
      // Drawn on at last: till then the canvas is clear, and the page's
      // title and its word that it is loading show through, the page's
      // first text. From now the picture is the page: the word goes, and
      // the title stays where it is for its readers, but transparent, so
      // that none of it peeks out beside a picture near the page's edge
      // and nothing moves (the style sheet shows it again where a message
      // takes the canvas's place). (Once: even an attribute set to the
      // value it has restyles the document of text.)
      if (!context) {
        context = canvas.getContext('2d', { alpha: false });
        canvas.classList.add('drawn');
        loading.hidden = true;
      }
      context.putImageData(image, 0, 0);
      textView.show(exports.web_top_line());
    },
    waiting: () => {
      if (!record.startMs) record.startMs = performance.now() - reader.startedMs;
      following = 0;  // there, or stopped at an end
      textView.settle(reader.exports);
    },
    ran: () => {
      if (!live()) return;
      touch.settle();
      goOn();
    },
    ended: (code, output) => {
      if (code !== 0) {
        say(output.trim());  // the fatal-error message
        return;
      }
      textView.end();
      again.hidden = false;
      layout();
    },
    failed: stopped,
  };
  return new Reader(hooks, record);
}

// A run that cannot go on says why in place of the picture.
function stopped(error) {
  say('The issue stopped with an internal error: ' + error.message);
}

// A new run from the beginning, in a new instance of the module: the
// farewell stays until then, as on the PC's screen after the program. An
// instance that cannot be made says so, as a run that fails does.
async function restart() {
  again.hidden = true;
  const run = newReader();
  let instance;
  try {
    instance = await WebAssembly.instantiate(compiled, run.imports());
  } catch (error) {
    stopped(error);
    return;
  }
  image = null;  // the new instance's memory
  textView.again(instance.exports);
  start(instance, run);
}

// After the farewell a key (one that types, Enter, Esc or a key of the
// reader's; not a shortcut, nor Tab, which moves the focus), a click or a
// tap starts again.
addEventListener('keydown', (event) => {
  if (!over() || event.repeat || event.ctrlKey || event.altKey || event.metaKey ||
    !/^(.|Enter|Escape|Arrow.*|Page.*|Home|End)$/u.test(event.key)) return;
  event.preventDefault();
  restartKey = event.code;
  restart();
}, true);
addEventListener('click', (event) => {
  if (over() && !(event.target instanceof Element && event.target.closest('a, button'))) restart();
});

addEventListener('keydown', (event) => {
  if (event.repeat && event.code === restartKey) return;  // still held from the start
  if (!live() || !keys.key(event.code, true)) return;
  event.preventDefault();  // the seven keys never scroll the page
  takeOver();
});
addEventListener('keyup', (event) => {
  if (event.code === restartKey) restartKey = null;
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
// An on-screen key acts as the PC's key, held while the finger stays.
for (const button of screenKeys.children) {
  const code = button.value;
  const up = () => live() && keys.key(code, false);
  button.addEventListener('pointerdown', (event) => {
    event.stopPropagation();
    if (!live()) return;
    button.setPointerCapture(event.pointerId);
    takeOver();
    keys.key(code, true);
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, up);
}
addEventListener('pointerdown', (event) => {
  // A first touch where the browser told of none brings the keys, and the
  // picture moves up for them: the touch is taken first, on the picture
  // where it was aimed.
  const first = event.pointerType === 'touch' && !touched;
  pointerDown(event);
  if (first) {
    touched = true;
    if (reader) layout();
  }
});
function pointerDown(event) {
  if (!live()) return;
  // The page's touch gestures are the picture's; elsewhere a finger pans
  // and pinches as the browser has it.
  if (event.pointerType === 'touch' && event.target !== canvas) return;
  // While a button is down the pointer is followed beyond the page too.
  if (event.target instanceof Element) event.target.setPointerCapture(event.pointerId);
  takeOver();
  if (event.pointerType === 'touch') touch.down(event.pointerId, event.clientX, event.clientY);
  else mouse(event);
}
addEventListener('pointerup', (event) => {
  if (!live()) return;
  if (event.pointerType === 'touch') touch.up(event.pointerId);
  else mouse(event);
});
addEventListener('pointercancel', (event) => live() && event.pointerType === 'touch' && touch.up(event.pointerId, true));
addEventListener('contextmenu', (event) => event.preventDefault());
// The wheel over the picture scrolls as the bars do; with Ctrl (a
// touchpad's pinch comes so too) it is the browser's zoom.
const wheel = new WheelNotches();
canvas.addEventListener('wheel', (event) => {
  if (!live() || event.ctrlKey) return;
  event.preventDefault();
  const notches = wheel.take(event.deltaY, event.deltaMode);
  if (notches === 0) return;
  reader.exports.web_wheel(notches);
  reader.input();
}, { passive: false });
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
    compiled = await loadModule(inline, moduleFile);
    instance = await WebAssembly.instantiate(compiled, run.imports());
  } catch (error) {
    say(loadFailure(location.protocol));
    return;
  }
  start(instance, run);
}
begin();
