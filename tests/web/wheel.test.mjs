// The wheel's events as notches, without a browser: each engine's mouse
// notch is one line, a fast turn several, a touchpad's deltas add up.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { WheelNotches } from '../../console/web/page/wheel.mjs';

const kPixels = 0;
const kLines = 1;
const kPages = 2;

test('wheel events make the notches a user turned', () => {
  const cases = [
    { what: 'a notch in Chromium on Linux', events: [[53.33, kPixels]], notches: [1] },
    { what: 'a notch of 100 pixels', events: [[100, kPixels]], notches: [1] },
    { what: 'a notch of 120 pixels, up', events: [[-120, kPixels]], notches: [-1] },
    { what: 'a notch in Firefox', events: [[3, kLines]], notches: [1] },
    { what: 'three notches in one event', events: [[360, kPixels], [-9, kLines]], notches: [3, -3] },
    { what: 'a page', events: [[1, kPages]], notches: [1] },
    { what: 'a touchpad\'s small steps', events: [[20, kPixels], [20, kPixels], [20, kPixels], [40, kPixels]],
      notches: [0, 0, 1, 1] },
    { what: 'a touchpad turning back starts afresh', events: [[40, kPixels], [-10, kPixels], [-40, kPixels]],
      notches: [0, 0, -1] },
    { what: 'a notch drops what a touchpad had', events: [[40, kPixels], [100, kPixels], [10, kPixels]],
      notches: [0, 1, 0] },
    { what: 'nothing, or nonsense', events: [[0, kPixels], [NaN, kPixels], [Infinity, kLines]], notches: [0, 0, 0] },
    { what: 'an unknown mode counts pixels', events: [[100, 7]], notches: [1] },
  ];
  for (const c of cases) {
    const wheel = new WheelNotches();
    assert.deepEqual(c.events.map(([delta, mode]) => wheel.take(delta, mode)), c.notches, c.what);
  }
});
