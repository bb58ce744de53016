// Where the picture stands on the page and how a point of the page reaches
// the module's pointer.

// The placement of the picture on a page of page.width x page.height CSS
// pixels at page.ratio device pixels each: the picture's corner (left,
// top) and one picture pixel's size (unit) in CSS pixels, whether it is
// smoothed, and how a point of the page is given to the module,
// (x - originX) * factor: in device pixels, or in picture pixels when the
// page scales the picture down. exports: the module's (it keeps the
// whole-scale fit and maps its pointer through it).
//
// On a page of at least the picture's size it is centred at the largest
// whole scale in device pixels, each of its pixels a block of screen
// pixels; on a smaller page (a phone) all of it is scaled down to fit, its
// aspect kept, so that every cell stays in sight.
export function placePicture(page, exports) {
  const width = exports.web_picture_width();
  const height = exports.web_picture_height();
  if (page.width >= width && page.height >= height) {
    const scale = exports.web_resize(Math.round(page.width * page.ratio), Math.round(page.height * page.ratio));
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
  exports.web_resize(width, height);
  const unit = Math.min(page.width / width, page.height / height);
  const left = (page.width - width * unit) / 2;
  const top = (page.height - height * unit) / 2;
  return { left, top, unit, originX: left, originY: top, factor: 1 / unit, smooth: true };
}
