#include "console/vga/viewport.h"

#include <algorithm>
#include <cmath>

#include "console/vga/text_picture.h"

namespace vga {

int FittingScale(int width, int height) {
  return std::max(1, std::min(width / kPictureWidth, height / kPictureHeight));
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
  const int col = static_cast<int>(std::floor((px - view.x) / cell_w));
  const int row = static_cast<int>(std::floor((py - view.y) / cell_h));
  return CellPoint{std::clamp(col, 0, 79), std::clamp(row, 0, 24)};
}

}  // namespace vga
