// Where the picture stands on the page and how a point of the page reaches
// the module's pointer.

// The placement of the picture on a page of page.width x page.height CSS
// pixels at page.ratio device pixels each: the picture's corner (left,
// top) and one picture pixel's size (unit) in CSS pixels, whether it is
// smoothed, and how a point of the page is given to the module,
// (x - originX) * factor: in device pixels while the module places the
// picture itself, in picture pixels otherwise. exports: the module's (it
// keeps the whole-scale fit and maps its pointer through it).
//
// On a page of at least the picture's size it is centred at the larger of
// two scales: the largest whole one in device pixels, each of its pixels
// a block of screen pixels, and the largest whole one in CSS pixels, which
// grows as the browser zooms in (a CSS pixel then spans more device
// pixels); the latter only where a CSS pixel is at least a device pixel,
// so that zooming out never enlarges it. On a smaller page (a phone, or a
// zoom that leaves no room for one CSS pixel a picture pixel) all of it
// is scaled to fit, its aspect kept, so that every cell stays in sight.
export function placePicture(page, exports) {
  const width = exports.web_picture_width();
  const height = exports.web_picture_height();
  const fit = Math.min(page.width / width, page.height / height);
  if (fit >= 1) {
    const scale = exports.web_resize(Math.round(page.width * page.ratio), Math.round(page.height * page.ratio));
    if (page.ratio < 1 || scale >= Math.floor(fit) * page.ratio) {
      return {
        left: exports.web_view_x() / page.ratio,
        top: exports.web_view_y() / page.ratio,
        unit: scale / page.ratio,
        originX: 0,
        originY: 0,
        factor: page.ratio,
        smooth: false,
      };
    }
  }
  // Placed here: the module takes the pointer in picture pixels.
  exports.web_resize(width, height);
  const unit = fit >= 1 ? Math.floor(fit) : fit;
  const left = (page.width - width * unit) / 2;
  const top = (page.height - height * unit) / 2;
  return { left, top, unit, originX: left, originY: top, factor: 1 / unit, smooth: unit < 1 };
}
