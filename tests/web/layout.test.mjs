// Where the picture stands, without a browser: the whole scale it takes at
// each page size, display density and browser zoom, and how the pointer
// reaches the module.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { placePicture } from '../../console/web/page/layout.mjs';

// The module's side: the picture centred at the largest whole scale that
// fits, at least 1, from the top left when even that does not fit.
function fakeModule() {
  const view = { x: 0, y: 0 };
  return {
    web_picture_width: () => 720,
    web_picture_height: () => 400,
    web_resize(width, height) {
      const scale = Math.max(1, Math.floor(Math.min(width / 720, height / 400)));
      view.x = Math.max(0, (width - 720 * scale) >> 1);
      view.y = Math.max(0, (height - 400 * scale) >> 1);
      view.size = [width, height];
      return scale;
    },
    web_view_x: () => view.x,
    web_view_y: () => view.y,
    view,
  };
}

test('the picture takes the larger whole scale, in device or in CSS pixels, and fits a small page', () => {
  // page: CSS pixels and device pixels to one; placed: left, top and unit
  // in CSS pixels; pointer: the module's size and the factor it is given
  // points in (device pixels when the module places the picture).
  const cases = [
    { what: 'a desktop', page: [1600, 1000, 1], placed: [80, 100, 2], pointer: [[1600, 1000], 1] },
    { what: 'the picture\'s own size', page: [720, 400, 1], placed: [0, 0, 1], pointer: [[720, 400], 1] },
    { what: 'a display of 1.5 device pixels a CSS pixel: 2 of them',
      page: [1000, 600, 1.5], placed: [20, 100 / 3, 4 / 3], pointer: [[1500, 900], 1.5] },
    { what: 'zoom 125% on 1920x1080: 2 CSS pixels, 2.5 device pixels',
      page: [1536, 864, 1.25], placed: [48, 32, 2], pointer: [[720, 400], 1 / 2] },
    { what: 'zoom 150% on 1920x1080: 2 device pixels stay larger than 1 CSS pixel',
      page: [1280, 720, 1.5], placed: [160, 280 / 3, 4 / 3], pointer: [[1920, 1080], 1.5] },
    { what: 'zoom 250% on 1920x1080: 1 CSS pixel, 2.5 device pixels',
      page: [768, 432, 2.5], placed: [24, 16, 1], pointer: [[720, 400], 1] },
    { what: 'zoom 50%: the device pixels\' scale, never 5 CSS pixels',
      page: [3840, 2160, 0.5], placed: [480, 280, 4], pointer: [[1920, 1080], 0.5] },
  ];
  for (const c of cases) {
    const module = fakeModule();
    const [width, height, ratio] = c.page;
    const got = placePicture({ width, height, ratio }, module);
    const [left, top, unit] = c.placed;
    const where = `${c.what}: ${JSON.stringify(got)}`;
    for (const [name, want] of Object.entries({ left, top, unit })) {
      assert.ok(Math.abs(got[name] - want) < 1e-9, `${name}, ${where}`);
    }
    assert.equal(got.smooth, false, `pixel for pixel, ${where}`);
    assert.deepEqual(module.view.size, c.pointer[0], `the module's size, ${where}`);
    assert.ok(Math.abs(got.factor - c.pointer[1]) < 1e-9, `the pointer's factor, ${where}`);
    // The picture's far corner, through the pointer's mapping, is the
    // picture's in the module's pixels.
    const far = (got.left + 720 * got.unit - got.originX) * got.factor;
    assert.ok(Math.abs(far - (module.view.x + 720 * (got.unit * got.factor))) < 1e-6, `the far edge, ${where}`);
  }
});

test('a page smaller than the picture, or zoomed past it, shows all of it scaled to fit and smoothed', () => {
  for (const [width, height, ratio, left, top, unit] of [
    [390, 844, 3, 0, 422 - 390 / 3.6, 390 / 720],
    [844, 390, 2, 422 - 351, 0, 390 / 400],
    [640, 360, 3, 0, 180 - 1600 / 9, 640 / 720],
  ]) {
    const module = fakeModule();
    const got = placePicture({ width, height, ratio }, module);
    const where = `${width}x${height} at ${ratio}: ${JSON.stringify(got)}`;
    for (const [name, want] of Object.entries({ left, top, unit, originX: left, originY: top, factor: 1 / unit })) {
      assert.ok(Math.abs(got[name] - want) < 1e-9, `${name}, ${where}`);
    }
    assert.equal(got.smooth, true, where);
    assert.deepEqual(module.view.size, [720, 400], `the pointer in picture pixels, ${where}`);
  }
});
