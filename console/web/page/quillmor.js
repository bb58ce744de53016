// The reader in a browser page: runs quillmor.wasm, shows its picture on
// the canvas, feeds it the keys as the PC keyboard's scan codes and the
// pointer as the mouse driver's cell, and suspends and resumes it at its
// waits (the module is built with binaryen's Asyncify transform).
'use strict';
(() => {
  const canvas = document.getElementById('screen');
  const message = document.getElementById('message');

  // Shows a sentence in place of the picture.
  function say(text) {
    canvas.hidden = true;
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
    if (!module || state === 'ended') return;
    for (const code of held) feed(code, false);
    held.clear();
    module.web_button(0, 0);
    module.web_button(2, 0);
    input();
  }

  // The picture centred at the largest whole scale, in device pixels; on a
  // page smaller than the picture the page scrolls over it.
  function layout() {
    const ratio = devicePixelRatio || 1;
    const width = Math.round(innerWidth * ratio);
    const height = Math.round(innerHeight * ratio);
    const scale = module.web_resize(width, height);
    canvas.style.left = module.web_view_x() / ratio + 'px';
    canvas.style.top = module.web_view_y() / ratio + 'px';
    canvas.style.width = (kWidth * scale) / ratio + 'px';
    canvas.style.height = (kHeight * scale) / ratio + 'px';
    const fits = kWidth * scale <= width && kHeight * scale <= height;
    document.documentElement.style.overflow = document.body.style.overflow = fits ? 'hidden' : 'auto';
  }

  // The pointer in the page's own coordinates, so that a scrolled page
  // still maps it onto the right cell.
  function pointer(event) {
    if (!module || state === 'ended') return;
    const ratio = devicePixelRatio || 1;
    module.web_pointer(event.pageX * ratio, event.pageY * ratio);
    module.web_button(0, event.buttons & 1);
    module.web_button(2, event.buttons & 2);
    input();
  }

  function end(code) {
    state = 'ended';
    clearTimeout(timer);
    if (code !== 0) say(output.trim());  // the fatal-error message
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
      host_wait_input: () => block(() => (state = 'waiting')),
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
  addEventListener('pointermove', pointer);
  addEventListener('pointerdown', (event) => {
    // While a button is down the pointer is followed beyond the page too.
    if (event.target instanceof Element) event.target.setPointerCapture(event.pointerId);
    pointer(event);
  });
  addEventListener('pointerup', pointer);
  addEventListener('contextmenu', (event) => event.preventDefault());
  addEventListener('resize', () => module && layout());

  // The module's bytes at once, so that its first frame is on the canvas
  // before the page's load event: inlined in the one-file page, or read
  // from the folder by a synchronous request (its text as bytes). null when
  // they cannot be had so (the page then asks for them as usual).
  function moduleBytesNow() {
    const inline = document.getElementById('module');
    if (inline) return Uint8Array.from(atob(inline.textContent.trim()), (c) => c.charCodeAt(0));
    try {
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
