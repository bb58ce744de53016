// The reader in a browser page: runs quillmor.wasm, shows its picture on
// the canvas, feeds it the keys as the PC keyboard's scan codes and the
// pointer as the mouse driver's cell, and suspends and resumes it at its
// waits (the module is built with binaryen's Asyncify transform).
'use strict';
(() => {
  const canvas = document.getElementById('screen');
  const message = document.getElementById('message');
  const textView = document.getElementById('text');
  const inline = document.getElementById('module');  // the one-file page's module

  // Shows a sentence in place of the picture.
  function say(text) {
    canvas.hidden = true;
    textView.hidden = true;
    message.textContent = text;
    message.hidden = false;
  }

  if (typeof WebAssembly !== 'object') {
    say('This browser cannot show the issue: it does not run WebAssembly.');
    return;
  }

  // The seven keys of both blocks: the key (its flag's number, in the order
  // Esc, Up, Down, PgUp, PgDn, Home, End) and whether it is the cursor
  // block's, whose codes come after E0h. KeyboardEvent.code names the key,
  // not its meaning, so the keypad acts alike with Num Lock on or off.
  const kKeys = new Map(Object.entries({
    Escape: [0, 0],
    ArrowUp: [1, 1], Numpad8: [1, 0],
    ArrowDown: [2, 1], Numpad2: [2, 0],
    PageUp: [3, 1], Numpad9: [3, 0],
    PageDown: [4, 1], Numpad3: [4, 0],
    Home: [5, 1], Numpad7: [5, 0],
    End: [6, 1], Numpad1: [6, 0],
  }));
  const kWidth = 720;
  const kHeight = 400;
  const kRewinding = 2;
  const kCellWidth = 9;
  const kCellHeight = 16;
  const kRows = 25;
  const kCols = 80;
  const kLongPressMs = 500;  // a touch held this long without moving is the right button
  const kBarHoldMs = 250;    // a touch on a bar held this long scrolls on
  const kLeft = 0;           // PointerEvent.button
  const kRight = 2;
  const kFirstFrameMs = 500;  // the most the page spends on the first frame before it loads

  // What the page has seen, for its tests and benchmark.
  const record = {
    timerCallbacks: 0, startMs: 0, presents: 0, presentMs: 0, longestPresentMs: 0,
    frames: () => 0,
    state: () => state,  // 'running', 'sleeping', 'waiting' (for input) or 'ended'
  };
  globalThis.quillmor = record;

  // The line storage may be limited before this script runs (the tests
  // make the program run out this way).
  const storageBytes = globalThis.quillmorStorageBytes ?? 0xfff0;

  let module = null;     // the instance's exports
  let stack = 0;         // where a suspended module's stack is kept
  let image = null;      // the module's pixels as the canvas's image data
  let state = 'running'; // or 'sleeping', 'waiting' (for input), 'ended'
  let afterUnwind = null;
  let deadline = 0;
  let timer = 0;
  let output = '';
  const held = new Set();  // KeyboardEvent.code of the keys held
  const context = canvas.getContext('2d', { alpha: false });

  // A blocking import: the first call unwinds the module's stack and the
  // page does `then` once it is out; the call made while the module is
  // rewound returns, and the program goes on after its wait.
  function block(then) {
    if (module.asyncify_get_state() === kRewinding) {
      module.asyncify_stop_rewind();
      return;
    }
    afterUnwind = then;
    module.asyncify_start_unwind(stack);
  }

  // Runs the module until it waits again.
  function run(rewind) {
    state = 'running';
    if (rewind) module.asyncify_start_rewind(stack);
    try {
      module.web_main(storageBytes);
    } catch (error) {
      state = 'ended';
      say('The issue stopped with an internal error: ' + error.message);
      return;
    }
    module.asyncify_stop_unwind();
    const then = afterUnwind;
    afterUnwind = null;
    then();
    settle();
  }

  // The sleep's timer, unless the page is hidden: then the clock stops, and
  // the wait ends when the page is shown again.
  function arm() {
    clearTimeout(timer);
    timer = 0;
    if (!document.hidden) timer = setTimeout(wake, Math.max(0, deadline - performance.now()));
  }

  function wake() {
    timer = 0;
    ++record.timerCallbacks;
    if (performance.now() < deadline) {
      arm();  // early: wait again
    } else {
      run(true);
    }
  }

  // Input has arrived: a module waiting for it goes on at once, so that it
  // sees a press before the release that may follow.
  function input() {
    if (state === 'waiting') run(true);
  }

  function feed(code, down) {
    const [key, cursorBlock] = kKeys.get(code);
    module.web_key(key, cursorBlock, down ? 1 : 0);
  }

  // Every held key is let go, and the buttons with them: the page no longer
  // hears about them.
  function releaseAll() {
    if (!live()) return;
    for (const code of held) feed(code, false);
    held.clear();
    if (swipe.code) feed(swipe.code, false);
    swipe.code = null;
    swipe.pending = 0;
    clearTimeout(touch.timer);
    touch.id = null;
    pressed.clear();
    module.web_button(kLeft, 0);
    module.web_button(kRight, 0);
    input();
  }

  const live = () => module && state !== 'ended';

  // Where the picture is on the page: its corner and one picture pixel's
  // size in CSS pixels; and how a point of the page is given to the module,
  // (x - originX) * factor: in device pixels, or in picture pixels when the
  // page scales the picture down.
  const view = { left: 0, top: 0, unit: 1, originX: 0, originY: 0, factor: 1 };

  // On a page of at least 720x400 CSS pixels the picture is centred at the
  // largest whole scale in device pixels, each of its pixels a block of
  // screen pixels; on a smaller page (a phone) all of it is scaled down to
  // fit, its aspect kept, so that every cell stays in sight.
  function layout() {
    const ratio = devicePixelRatio || 1;
    let unit;
    if (innerWidth >= kWidth && innerHeight >= kHeight) {
      const scale = module.web_resize(Math.round(innerWidth * ratio), Math.round(innerHeight * ratio));
      unit = scale / ratio;
      view.left = module.web_view_x() / ratio;
      view.top = module.web_view_y() / ratio;
      view.originX = view.originY = 0;
      view.factor = ratio;
      canvas.style.imageRendering = '';
    } else {
      module.web_resize(kWidth, kHeight);
      unit = Math.min(innerWidth / kWidth, innerHeight / kHeight);
      view.left = (innerWidth - kWidth * unit) / 2;
      view.top = (innerHeight - kHeight * unit) / 2;
      view.originX = view.left;
      view.originY = view.top;
      view.factor = 1 / unit;
      canvas.style.imageRendering = 'auto';  // smoothed: a pixel dropped would cut the glyphs
    }
    view.unit = unit;
    canvas.style.left = view.left + 'px';
    canvas.style.top = view.top + 'px';
    canvas.style.width = kWidth * unit + 'px';
    canvas.style.height = kHeight * unit + 'px';
  }

  // A point of the page (CSS pixels) to the module, for its cell.
  function pointTo(x, y) {
    module.web_pointer((x - view.originX) * view.factor, (y - view.originY) * view.factor);
  }

  // The cell row under a point of the page, the nearest one beside the
  // picture.
  function rowAt(y) {
    return Math.min(kRows - 1, Math.max(0, Math.floor((y - view.top) / (kCellHeight * view.unit))));
  }

  // The mouse (and a pen): the pointer's cell and both buttons as they are.
  function mouse(event) {
    pointTo(event.clientX, event.clientY);
    module.web_button(kLeft, event.buttons & 1);
    module.web_button(kRight, event.buttons & 2);
    input();
  }

  // The buttons a touch presses, each let go once the program has read it
  // down: a tap is shorter than the program's pass may be, and a press and
  // release within one wait would leave no trace.
  const pressed = new Map();  // button: { reads at the press, let go yet }
  function press(button) {
    module.web_button(button, 1);
    pressed.set(button, { reads: module.web_button_reads(button), letGo: false });
    input();
  }
  function letGo(button) {
    const touched = pressed.get(button);
    if (touched) touched.letGo = true;
    settle();
  }

  // A swipe's lines still to move, > 0 down the issue (the finger went up)
  // and < 0 up it. They go through the keys' own steps: Down or Up is held
  // for as many refreshes as there are lines, and let go at the wait of the
  // last one; the view stops early at either end.
  const swipe = { pending: 0, code: null, frames: 0 };

  // After each run of the module and each touch: lets go a touch's button
  // once it has been read, and holds the swipe's key while lines remain.
  function settle() {
    if (!live()) return;
    let changed = false;
    for (const [button, touched] of pressed) {
      if (touched.letGo && module.web_button_reads(button) !== touched.reads) {
        module.web_button(button, 0);
        pressed.delete(button);
        changed = true;
      }
    }
    if (swipe.code) {
      const direction = swipe.code === 'ArrowDown' ? 1 : -1;
      const done = module.web_frames() - swipe.frames;
      swipe.frames += done;
      swipe.pending -= direction * done;
      if (state === 'waiting') swipe.pending = 0;  // held, yet nothing moved: at the end
      if (swipe.pending * direction <= 0) {
        feed(swipe.code, false);
        swipe.code = null;
        changed = true;
      }
    }
    if (!swipe.code && swipe.pending !== 0) {
      swipe.code = swipe.pending > 0 ? 'ArrowDown' : 'ArrowUp';
      swipe.frames = module.web_frames();
      feed(swipe.code, true);
      changed = true;
    }
    if (changed) input();
  }

  // One finger at a time: on a bar it is a left click, and the left button
  // held once the finger stays; elsewhere a tap is a left click, a press held still is the
  // right button, and a vertical swipe scrolls a line per cell height moved.
  const touch = { id: null, x: 0, y: 0, mode: '', timer: 0, lines: 0 };

  function touchDown(event) {
    if (touch.id !== null) return;
    Object.assign(touch, { id: event.pointerId, x: event.clientX, y: event.clientY, lines: 0 });
    pointTo(event.clientX, event.clientY);
    const row = rowAt(event.clientY);
    if (row === 0 || row === kRows - 1) {
      // One line at once, as a short click; held on, the button stays down
      // and the bar scrolls on as under the mouse.
      touch.mode = 'bar';
      press(kLeft);
      letGo(kLeft);
      touch.timer = setTimeout(() => press(kLeft), kBarHoldMs);
      return;
    }
    touch.mode = 'still';
    touch.timer = setTimeout(() => {
      touch.mode = 'long';
      press(kRight);
    }, kLongPressMs);
    input();
  }

  function touchMove(event) {
    if (event.pointerId !== touch.id) return;
    const cell = kCellHeight * view.unit;
    const rise = touch.y - event.clientY;
    if (touch.mode === 'still' && Math.hypot(event.clientX - touch.x, rise) >= Math.max(10, cell / 2)) {
      clearTimeout(touch.timer);
      touch.mode = 'swipe';
    }
    if (touch.mode !== 'swipe') return;
    const lines = Math.trunc(rise / cell);
    swipe.pending += lines - touch.lines;
    touch.lines = lines;
    settle();
  }

  function touchUp(event, cancelled) {
    if (event.pointerId !== touch.id) return;
    clearTimeout(touch.timer);
    if (touch.mode === 'still' && !cancelled) {
      press(kLeft);
      letGo(kLeft);
    }
    if (touch.mode === 'bar') letGo(kLeft);
    if (touch.mode === 'long') letGo(kRight);
    touch.id = null;
    touch.mode = '';
  }

  // A left click on cell (col, row), as a tap there.
  function click(col, row) {
    if (!live()) return;
    pointTo(view.left + (col * kCellWidth + kCellWidth / 2) * view.unit,
      view.top + (row * kCellHeight + kCellHeight / 2) * view.unit);
    press(kLeft);
    letGo(kLeft);
  }

  // The text alternative beside the canvas: the screen's rows as text, and
  // on the contents the entries as buttons that jump as a click on them
  // does. Rebuilt when the view settles (the reader waits for input or has
  // ended), never in the frames of a glide.
  let described = -1;
  function describe() {
    if (record.presents === described) return;
    described = record.presents;
    const memory = module.memory.buffer;
    const cells = new Uint16Array(memory, module.web_cells(), kCols * kRows);
    const unicode = new Uint16Array(memory, module.web_unicode(), 256);
    const toc = new DataView(memory, module.web_toc(), 6 * 6);
    const top = module.web_top_line();
    const cellsText = (row, from, to) => {
      let t = '';
      for (let col = from; col <= to; ++col) t += String.fromCharCode(unicode[cells[row * kCols + col] & 0xff]);
      return t;
    };
    const rows = [];
    for (let row = 0; row < kRows; ++row) {
      const p = document.createElement('p');
      let col = 0;
      for (let j = 0; j < 6 && state !== 'ended' && row > 0 && row < kRows - 1; ++j) {
        const firstCol = toc.getUint8(j * 6 + 4);
        const lastCol = toc.getUint8(j * 6 + 5);
        if (top + row - 1 !== toc.getUint16(j * 6, true)) continue;  // its Line
        const button = document.createElement('button');
        button.textContent = cellsText(row, firstCol, lastCol).trim();
        button.addEventListener('click', () => click(firstCol, row));
        p.append(cellsText(row, col, firstCol - 1).trim(), button);
        col = lastCol + 1;
      }
      p.append(cellsText(row, col, kCols - 1).trimEnd());
      if (p.textContent.trim()) rows.push(p);
    }
    textView.replaceChildren(...rows);
  }

  function end(code) {
    state = 'ended';
    clearTimeout(timer);
    if (code !== 0) say(output.trim());  // the fatal-error message
    else describe();
  }

  const imports = {
    env: {
      host_now_ms: () => performance.now(),
      host_sleep_until: (until) =>
        block(() => {
          state = 'sleeping';
          deadline = until;
          arm();
        }),
      host_wait_input: () =>
        block(() => {
          state = 'waiting';
          describe();
        }),
      host_present: (started) => {
        context.putImageData(image, 0, 0);
        const ms = performance.now() - started;
        ++record.presents;
        record.presentMs += ms;
        record.longestPresentMs = Math.max(record.longestPresentMs, ms);
      },
      host_write_stdout: (ch) => {
        if (output.length < 256) output += String.fromCharCode(ch);
      },
      host_exit: (code) => block(() => end(code)),
    },
  };

  addEventListener('keydown', (event) => {
    if (!kKeys.has(event.code) || !module || state === 'ended') return;
    event.preventDefault();  // the seven keys never scroll the page
    held.add(event.code);
    feed(event.code, true);  // a repeat is the keyboard's repeated make code
    input();
  });
  addEventListener('keyup', (event) => {
    if (!kKeys.has(event.code) || !module || state === 'ended') return;
    event.preventDefault();
    held.delete(event.code);
    feed(event.code, false);
    input();
  });
  addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) releaseAll();
    if (state === 'sleeping') arm();
  });
  // Pointer events bring the mouse, pens and touch alike.
  addEventListener('pointermove', (event) => live() && (event.pointerType === 'touch' ? touchMove : mouse)(event));
  addEventListener('pointerdown', (event) => {
    if (!live()) return;
    // While a button is down the pointer is followed beyond the page too.
    if (event.target instanceof Element) event.target.setPointerCapture(event.pointerId);
    (event.pointerType === 'touch' ? touchDown : mouse)(event);
  });
  addEventListener('pointerup', (event) => live() && (event.pointerType === 'touch' ? touchUp : mouse)(event));
  addEventListener('pointercancel', (event) => live() && event.pointerType === 'touch' && touchUp(event, true));
  addEventListener('contextmenu', (event) => event.preventDefault());
  addEventListener('resize', () => module && layout());

  // The module's bytes at once, so that its first frame is on the canvas
  // before the page's load event: the one-file page's, inflated, or read
  // from the folder by a synchronous request (its text as bytes). null
  // when they cannot be had so (the page then asks for them as usual).
  function moduleBytesNow() {
    try {
      if (inline) {
        const packed = Uint8Array.from(atob(inline.textContent.trim()), (c) => c.charCodeAt(0));
        return globalThis.quillmorInflate(packed);
      }
      const request = new XMLHttpRequest();
      request.open('GET', 'quillmor.wasm', false);
      request.overrideMimeType('text/plain; charset=x-user-defined');
      request.send();
      if (request.status !== 200) return null;
      const text = request.responseText;
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
      return bytes;
    } catch (error) {
      return null;
    }
  }

  // The module asked for as usual, whatever type the server gives it.
  async function moduleLater() {
    if (inline) throw new Error('the one-file page holds no module it can read');
    const response = fetch('quillmor.wasm');
    try {
      return (await WebAssembly.instantiateStreaming(response, imports)).instance;
    } catch (streaming) {
      // A server that does not say application/wasm: the bytes serve.
      const bytes = await (await fetch('quillmor.wasm')).arrayBuffer();
      return (await WebAssembly.instantiate(bytes, imports)).instance;
    }
  }

  function begin(instance) {
    module = instance.exports;
    module.__wasm_call_ctors();
    stack = module.web_suspended_stack();
    image = new ImageData(new Uint8ClampedArray(module.memory.buffer, module.web_pixels(), kWidth * kHeight * 4),
                          kWidth, kHeight);
    record.frames = () => module.web_frames();
    layout();
    run(false);
    // Until the reader first waits for input, with its first frame drawn,
    // its few refresh waits are waited out here, so that the frame is on
    // the canvas before the page's load event (a screenshot taken at load
    // shows it). Bounded: a start that takes longer goes on from the timer.
    const started = performance.now();
    while (state === 'sleeping' && performance.now() - started < kFirstFrameMs) {
      clearTimeout(timer);
      timer = 0;
      while (performance.now() < deadline) {
        // The refresh's wait: a few milliseconds at most.
      }
      run(true);
    }
    record.startMs = performance.now() - started;
  }

  async function start() {
    // Served, the page keeps its files for the next load without the server.
    if (!inline && location.protocol !== 'file:' && 'serviceWorker' in navigator) {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
    const bytes = moduleBytesNow();
    let instance;
    try {
      instance = bytes ? new WebAssembly.Instance(new WebAssembly.Module(bytes), imports) : await moduleLater();
    } catch (error) {
      say(location.protocol === 'file:'
        ? 'Opened from the disk, the page cannot load its module: serve this folder, e.g. with ./run.sh web.'
        : 'This browser cannot show the issue: it could not load and run quillmor.wasm.');
      return;
    }
    begin(instance);
  }
  start();
})();
