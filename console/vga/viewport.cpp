#include "console/vga/viewport.h"

#include "console/vga/text_picture.h"

namespace vga {
namespace {

// Freestanding: the web build has no standard library.
int Min(int a, int b) { return a < b ? a : b; }

// The cell index under a picture offset of `offset` cells, kept in 0..last
// before it becomes an integer: a point far off the picture (or not a
// number) converts safely.
int CellIndex(double offset, int last) {
  const double cell = __builtin_floor(offset);
  if (!(cell >= 0)) return 0;
  return cell > last ? last : static_cast<int>(cell);
}

}  // namespace

int FittingScale(int width, int height) {
  const int scale = Min(width / kPictureWidth, height / kPictureHeight);
  return scale < 1 ? 1 : scale;
}

Viewport FitPicture(int width, int height) {
  Viewport view;
  view.scale = FittingScale(width, height);
  view.x = (width - kPictureWidth * view.scale) / 2;
  view.y = (height - kPictureHeight * view.scale) / 2;
  return view;
}

CellPoint CellAt(const Viewport& view, double px, double py) {
  const double cell_w = static_cast<double>(kCellWidth) * view.scale;
  const double cell_h = static_cast<double>(kCellHeight) * view.scale;
  return CellPoint{CellIndex((px - view.x) / cell_w, kScreenCols - 1),
                   CellIndex((py - view.y) / cell_h, kScreenRows - 1)};
}

}  // namespace vga
