// Touch as the mouse and the keys: what a finger on the picture means to
// the program. Nothing here touches the page; the program and the picture's
// geometry come in as objects, so the rules can be run without a browser.
//
// program: pointTo(x, y) (a page point to the pointer's cell),
// button(which, down), buttonReads(which) (how often the program has read
// that button), key(code, down) (a key by its browser name), frames() (the
// refresh waits so far), waiting() (whether it waits for input), input()
// (to be called after a change).
// geometry: rowAt(y) (the cell row under a page point, the nearest beside
// the picture), cellHeight() (in CSS pixels), rows.

export const kLeft = 0;  // PointerEvent.button
export const kRight = 2;
export const kLongPressMs = 500;  // a touch held this long without moving is the right button
export const kBarHoldMs = 250;    // a touch on a bar held this long scrolls on
export const kTapSlopPx = 10;     // a touch moved less than this (or half a cell) is still

const kSwipeDown = 'ArrowDown';
const kSwipeUp = 'ArrowUp';

// The buttons a touch presses, each let go once the program has read it
// down: a tap is shorter than the program's pass may be, and a press and
// release within one wait would leave no trace.
export class TouchButtons {
  constructor(program) {
    this.program = program;
    this.pressed = new Map();  // button: { reads at the press, let go yet }
  }

  press(button) {
    this.program.button(button, true);
    this.pressed.set(button, { reads: this.program.buttonReads(button), letGo: false });
    this.program.input();
  }

  // Marks the button to be let go; it goes up at once if it has been read.
  letGo(button) {
    const touched = this.pressed.get(button);
    if (touched) touched.letGo = true;
  }

  // Lets go each button marked so that the program has read since its
  // press; true when one went up.
  settle() {
    let changed = false;
    for (const [button, touched] of this.pressed) {
      if (touched.letGo && this.program.buttonReads(button) !== touched.reads) {
        this.program.button(button, false);
        this.pressed.delete(button);
        changed = true;
      }
    }
    return changed;
  }

  // Both buttons up at once (the page lost the focus).
  clear() {
    this.pressed.clear();
    this.program.button(kLeft, false);
    this.program.button(kRight, false);
  }
}

// A swipe's lines still to move, > 0 down the issue (the finger went up)
// and < 0 up it. They go through the keys' own steps: Down or Up is held
// for as many refreshes as there are lines, and let go at the wait of the
// last one; the view stops early at either end.
export class Swipe {
  constructor(program) {
    this.program = program;
    this.pending = 0;
    this.code = null;  // the key held for it
    this.frames = 0;   // the program's refresh waits when it was last looked at
  }

  add(lines) {
    this.pending += lines;
  }

  // After each run of the program and each move: counts the refreshes the
  // held key has had, lets it go once the lines are done (or the program
  // waits, held yet not moving: at an end), and holds the key for lines
  // still to go. True when a key went down or up.
  settle() {
    let changed = false;
    if (this.code) {
      const direction = this.code === kSwipeDown ? 1 : -1;
      const done = this.program.frames() - this.frames;
      this.frames += done;
      this.pending -= direction * done;
      if (this.program.waiting()) this.pending = 0;
      if (this.pending * direction <= 0) {
        this.program.key(this.code, false);
        this.code = null;
        changed = true;
      }
    }
    if (!this.code && this.pending !== 0) {
      this.code = this.pending > 0 ? kSwipeDown : kSwipeUp;
      this.frames = this.program.frames();
      this.program.key(this.code, true);
      changed = true;
    }
    return changed;
  }

  // Stopped where it is: its key let go, no lines left.
  clear() {
    if (this.code) this.program.key(this.code, false);
    this.code = null;
    this.pending = 0;
  }
}

// One finger at a time: on a bar it is a left click, and the left button
// held once the finger stays; elsewhere a tap is a left click, a press held
// still is the right button, and a vertical swipe scrolls a line per cell
// height moved.
export class TouchGestures {
  constructor(program, geometry, timers = { set: (fn, ms) => setTimeout(fn, ms), clear: (id) => clearTimeout(id) }) {
    this.program = program;
    this.geometry = geometry;
    this.timers = timers;
    this.buttons = new TouchButtons(program);
    this.swipe = new Swipe(program);
    this.id = null;  // the finger followed
    this.x = 0;
    this.y = 0;
    this.mode = '';  // 'bar', 'still', 'long' or 'swipe'
    this.timer = 0;
    this.lines = 0;  // the lines the swipe has asked for so far
  }

  // After each run of the program and each touch: a button read is let
  // go, a swipe's key held or let go; the program is told of a change.
  settle() {
    const buttons = this.buttons.settle();
    const swipe = this.swipe.settle();
    if (buttons || swipe) this.program.input();
  }

  down(id, x, y) {
    if (this.id !== null) return;
    Object.assign(this, { id, x, y, lines: 0 });
    this.program.pointTo(x, y);
    const row = this.geometry.rowAt(y);
    if (row === 0 || row === this.geometry.rows - 1) {
      // One line at once, as a short click; held on, the button stays down
      // and the bar scrolls on as under the mouse.
      this.mode = 'bar';
      this.buttons.press(kLeft);
      this.buttons.letGo(kLeft);
      this.settle();
      this.timer = this.timers.set(() => this.buttons.press(kLeft), kBarHoldMs);
      return;
    }
    this.mode = 'still';
    this.timer = this.timers.set(() => {
      this.mode = 'long';
      this.buttons.press(kRight);
    }, kLongPressMs);
    this.program.input();
  }

  move(id, x, y) {
    if (id !== this.id) return;
    const cell = this.geometry.cellHeight();
    const rise = this.y - y;
    if (this.mode === 'still' && Math.hypot(x - this.x, rise) >= Math.max(kTapSlopPx, cell / 2)) {
      this.timers.clear(this.timer);
      this.mode = 'swipe';
    }
    if (this.mode !== 'swipe') return;
    const lines = Math.trunc(rise / cell);
    this.swipe.add(lines - this.lines);
    this.lines = lines;
    this.settle();
  }

  up(id, cancelled = false) {
    if (id !== this.id) return;
    this.timers.clear(this.timer);
    if (this.mode === 'still' && !cancelled) {
      this.buttons.press(kLeft);
      this.buttons.letGo(kLeft);
    }
    if (this.mode === 'bar') this.buttons.letGo(kLeft);
    if (this.mode === 'long') this.buttons.letGo(kRight);
    this.settle();
    this.id = null;
    this.mode = '';
  }

  // Everything let go: the finger, its buttons and the swipe's key.
  clear() {
    this.timers.clear(this.timer);
    this.id = null;
    this.mode = '';
    this.swipe.clear();
    this.buttons.clear();
  }
}
