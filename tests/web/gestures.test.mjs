// The page's touch rules without a browser: a finger's taps, presses,
// holds and swipes given to a stand-in for the program, which records what
// reaches it, and a clock the test moves by hand.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  kBarHoldMs, kLeft, kLongPressMs, kRight, Swipe, TouchButtons, TouchGestures,
} from '../../console/web/page/gestures.mjs';

const kCell = 16;  // CSS pixels a cell row, at scale 1
const kRows = 25;

// The program as the rules see it. pass() is one pass of its loop: it
// reads both buttons and, with a key held, moves a line in a refresh.
function stubProgram() {
  const program = {
    buttons: { [kLeft]: false, [kRight]: false },
    reads: { [kLeft]: 0, [kRight]: 0 },
    keys: new Set(),
    events: [],
    refreshes: 0,
    isWaiting: false,
    inputs: 0,
    pointer: null,
    pointTo(x, y) {
      program.pointer = [x, y];
    },
    button(which, down) {
      if (program.buttons[which] !== down) program.events.push(`${which === kLeft ? 'left' : 'right'} ${down ? 'down' : 'up'}`);
      program.buttons[which] = down;
    },
    buttonReads: (which) => program.reads[which],
    key(code, down) {
      program.events.push(`${code} ${down ? 'down' : 'up'}`);
      if (down) program.keys.add(code);
      else program.keys.delete(code);
    },
    frames: () => program.refreshes,
    waiting: () => program.isWaiting,
    input() {
      ++program.inputs;
    },
    pass() {
      ++program.reads[kLeft];
      ++program.reads[kRight];
      if (program.keys.size > 0) ++program.refreshes;
    },
  };
  return program;
}

// Timers that fire only when the test moves the clock.
function stubTimers() {
  let now = 0;
  let next = 1;
  const pending = new Map();
  return {
    set(fn, ms) {
      pending.set(next, { fn, at: now + ms });
      return next++;
    },
    clear(id) {
      pending.delete(id);
    },
    advance(ms) {
      const until = now + ms;
      for (;;) {
        const due = [...pending].filter(([, t]) => t.at <= until).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        pending.delete(due[0]);
        now = due[1].at;
        due[1].fn();
      }
      now = until;
    },
  };
}

// A finger on a page whose picture stands at the top left at scale 1.
function setUp() {
  const program = stubProgram();
  const timers = stubTimers();
  const geometry = {
    rowAt: (y) => Math.min(kRows - 1, Math.max(0, Math.floor(y / kCell))),
    cellHeight: () => kCell,
    rows: kRows,
  };
  const touch = new TouchGestures(program, geometry, timers);
  // One pass of the program and the page's settle after it, as the
  // page runs them.
  const pass = () => {
    program.pass();
    touch.settle();
  };
  return { program, timers, touch, pass };
}

const body = { x: 200, y: 12 * kCell + 8 };  // a cell in the middle of the body

describe('a touch on the body', () => {
  test('a tap is one left click, let go only once the program has read it', () => {
    for (const readBeforeLift of [false, true]) {
      const { program, timers, touch, pass } = setUp();
      touch.down(1, body.x, body.y);
      assert.deepEqual(program.pointer, [body.x, body.y], 'the pointer goes where the finger is');
      timers.advance(100);
      if (readBeforeLift) pass();
      touch.up(1);
      assert.deepEqual(program.events, ['left down'], `lifted ${readBeforeLift ? 'after' : 'before'} a pass`);
      assert.equal(program.buttons[kLeft], true, 'still down: the program has not read it since the press');
      pass();
      assert.deepEqual(program.events, ['left down', 'left up'], 'up once read');
      timers.advance(kLongPressMs);
      assert.deepEqual(program.events, ['left down', 'left up'], 'no right button after the tap');
    }
  });

  test('a press held still is the right button from its long-press time until the finger lifts', () => {
    const { program, timers, touch, pass } = setUp();
    touch.down(1, body.x, body.y);
    timers.advance(kLongPressMs - 1);
    assert.deepEqual(program.events, [], 'nothing before the long-press time');
    touch.move(1, body.x + 3, body.y - 3);  // a tremble, not a swipe
    timers.advance(1);
    assert.deepEqual(program.events, ['right down']);
    pass();
    assert.equal(program.buttons[kRight], true, 'held while the finger stays');
    touch.up(1);
    assert.deepEqual(program.events, ['right down', 'right up'], 'let go with the finger, with no click');
  });

  test('a touch cancelled by the browser clicks nothing', () => {
    const { program, timers, touch } = setUp();
    touch.down(1, body.x, body.y);
    touch.up(1, true);
    timers.advance(kLongPressMs);
    assert.deepEqual(program.events, []);
  });

  test('a second finger is left alone while the first is down', () => {
    const { program, touch, pass } = setUp();
    touch.down(1, body.x, body.y);
    touch.down(2, 10, 10);
    touch.move(2, 10, 200);
    touch.up(2);
    assert.deepEqual(program.pointer, [body.x, body.y]);
    assert.deepEqual(program.events, []);
    touch.up(1);
    pass();
    assert.deepEqual(program.events, ['left down', 'left up'], 'the first finger\'s tap');
  });
});

describe('a touch on a bar', () => {
  for (const [bar, y] of [['header', 4], ['footer', 24 * kCell + 4]]) {
    test(`on the ${bar} a touch clicks at once, and held on it holds the left button`, () => {
      const { program, timers, touch, pass } = setUp();
      touch.down(1, 300, y);
      assert.deepEqual(program.events, ['left down'], 'the click at once');
      pass();
      assert.deepEqual(program.events, ['left down', 'left up'], 'up once read: one line');
      timers.advance(kBarHoldMs - 1);
      assert.deepEqual(program.events, ['left down', 'left up'], 'not yet held');
      timers.advance(1);
      for (let i = 0; i < 3; ++i) pass();
      assert.deepEqual(program.events, ['left down', 'left up', 'left down'], 'held while the finger stays');
      touch.up(1);
      assert.deepEqual(program.events, ['left down', 'left up', 'left down', 'left up']);
    });
  }

  test('a short touch on a bar lifted before it was read still clicks once', () => {
    const { program, timers, touch, pass } = setUp();
    touch.down(1, 300, 4);
    touch.up(1);
    timers.advance(kBarHoldMs);
    assert.deepEqual(program.events, ['left down']);
    pass();
    pass();
    assert.deepEqual(program.events, ['left down', 'left up'], 'no hold after the finger has gone');
  });
});

describe('a swipe', () => {
  // Moves the finger from the body cell by dy pixels in steps of `step`.
  const drag = (touch, id, dy, step) => {
    for (let moved = step; Math.abs(moved) <= Math.abs(dy); moved += step) touch.move(id, body.x, body.y + moved);
  };

  test('moves a line per cell height, through the keys\' steps, and clicks nothing', () => {
    const cases = [
      { what: 'up five and a half cells', dy: -5.5 * kCell, step: -kCell / 2, key: 'ArrowDown', lines: 5 },
      { what: 'down two and a half cells', dy: 2.5 * kCell, step: kCell / 4, key: 'ArrowUp', lines: 2 },
      { what: 'up less than a cell', dy: -kCell + 1, step: -(kCell - 1), key: null, lines: 0 },
    ];
    for (const c of cases) {
      const { program, timers, touch, pass } = setUp();
      touch.down(1, body.x, body.y);
      drag(touch, 1, c.dy, c.step);
      touch.up(1);
      timers.advance(kLongPressMs);
      let passes = 0;
      while (program.keys.size > 0 && passes < 100) {
        pass();
        ++passes;
      }
      assert.equal(program.refreshes, c.lines, `${c.what}: lines moved`);
      const want = c.key ? [`${c.key} down`, `${c.key} up`] : [];
      assert.deepEqual(program.events, want, `${c.what}: the key held for them, and no button`);
    }
  });

  test('that turns back takes back the lines not yet moved, then goes the other way', () => {
    const { program, touch, pass } = setUp();
    touch.down(1, body.x, body.y);
    drag(touch, 1, -4 * kCell, -kCell);  // four lines on
    pass();  // one of them moved
    touch.move(1, body.x, body.y + kCell);  // back to one cell below the start: one line back
    for (let i = 0; i < 10 && program.keys.size > 0; ++i) pass();
    touch.up(1);
    assert.deepEqual(program.events, ['ArrowDown down', 'ArrowDown up', 'ArrowUp down', 'ArrowUp up']);
    assert.equal(program.refreshes, 3, 'one line down, then two back: one held refresh each');
  });

  test('stops at an end: held yet the program waits, the key is let go and nothing is owed', () => {
    const { program, touch, pass } = setUp();
    touch.down(1, body.x, body.y);
    drag(touch, 1, -10 * kCell, -kCell);
    pass();
    program.isWaiting = true;  // held, and nothing moved
    touch.settle();
    assert.deepEqual(program.events, ['ArrowDown down', 'ArrowDown up']);
    program.isWaiting = false;
    pass();
    assert.deepEqual(program.events, ['ArrowDown down', 'ArrowDown up'], 'no lines left over');
    touch.up(1);
  });
});

test('clearing lets go the buttons, the swipe\'s key and the finger', () => {
  const { program, timers, touch } = setUp();
  touch.down(1, body.x, body.y);
  timers.advance(kLongPressMs);
  touch.clear();
  assert.deepEqual(program.events, ['right down', 'right up']);
  touch.move(1, body.x, body.y - 5 * kCell);
  touch.up(1);
  assert.deepEqual(program.events, ['right down', 'right up'], 'the finger is no longer followed');

  const swiping = setUp();
  swiping.touch.down(1, body.x, body.y);
  swiping.touch.move(1, body.x, body.y - 3 * kCell);
  swiping.touch.clear();
  assert.deepEqual(swiping.program.events, ['ArrowDown down', 'ArrowDown up']);
  swiping.pass();
  assert.equal(swiping.program.keys.size, 0, 'no key held again');
});

test('the buttons and the swipe settle alone as well', () => {
  const program = stubProgram();
  const buttons = new TouchButtons(program);
  buttons.press(kRight);
  buttons.letGo(kRight);
  assert.equal(buttons.settle(), false, 'unread: kept down');
  program.pass();
  assert.equal(buttons.settle(), true, 'read: let go');
  assert.equal(buttons.settle(), false, 'nothing left');

  const swipe = new Swipe(program);
  swipe.add(2);
  assert.equal(swipe.settle(), true, 'the key goes down');
  program.pass();
  assert.equal(swipe.settle(), false, 'one line of two');
  program.pass();
  assert.equal(swipe.settle(), true, 'both moved: the key goes up');
  assert.deepEqual(program.events, ['right down', 'right up', 'ArrowDown down', 'ArrowDown up']);
});
