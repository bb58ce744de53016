// Where the 720x400 picture lies in the window, and which cell a point of
// the window falls in, both through the same integer scale.
//
// Pure arithmetic on sizes in the window's drawable pixels.
#pragma once

namespace vga {

struct Viewport {
  int scale = 1;  // each picture pixel is scale x scale drawable pixels
  int x = 0;      // the picture's top-left corner in drawable pixels
  int y = 0;
};

// The largest integer scale (at least 1) at which the picture fits a
// desktop area of width x height.
int FittingScale(int width, int height);

// The picture centred in an output of width x height at FittingScale, with
// black borders around it.
Viewport FitPicture(int width, int height);

struct CellPoint {
  int col;
  int row;
};

// The cell under drawable point (px, py); points beside the picture give
// the nearest cell on its edge.
CellPoint CellAt(const Viewport& view, double px, double py);

}  // namespace vga
