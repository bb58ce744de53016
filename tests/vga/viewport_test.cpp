/*
 * Checks how a page size becomes a whole-number scale and a centred picture, and how page points
 * map back through that same viewport to text cells.
 */
#include "console/vga/viewport.h"

#include <gtest/gtest.h>

namespace {

TEST(Viewport, TheLargestWholeScaleThatFits) {
  struct Case {
    int w, h, scale;
  };
  // The tighter side decides, rounded down but at least 1: 2200x800 allows 3 across and 2 down, so
  // 2, while 640x480 still gives 1.
  const Case cases[] = {{720, 400, 1},   {1439, 799, 1}, {1440, 800, 2}, {1920, 1080, 2}, {2560, 1440, 3},
                        {3840, 2160, 5}, {1440, 700, 1}, {640, 480, 1},  {2200, 800, 2}};
  for (const Case& c : cases) EXPECT_EQ(vga::FittingScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(Viewport, ThePictureIsCentredWithBlackBorders) {
  const vga::Viewport v = vga::FitPicture(1600, 1000);
  EXPECT_EQ(v.scale, 2);
  // At scale 2 the picture is 1440x800; half of the spare 160 and 200 pixels gives (80, 100).
  EXPECT_EQ(v.x, 80);
  EXPECT_EQ(v.y, 100);
  const vga::Viewport tall = vga::FitPicture(1000, 1600);
  EXPECT_EQ(tall.scale, 1);
  EXPECT_EQ(tall.x, 140);
  EXPECT_EQ(tall.y, 600);
}

TEST(Viewport, PointsMapToCellsThroughTheSameScaleAndClampAtTheEdges) {
  const vga::Viewport v = vga::FitPicture(1600, 1000);  // scale 2 at (80, 100)
  struct Case {
    double x, y;
    int col, row;
  };
  // Cells are 18x32 pixels here, so x 1520 is already one past column 79; NaN lands in cell 0.
  const Case cases[] = {
      {80, 100, 0, 0},
      {80 + 17.9, 100 + 31.9, 0, 0},
      {80 + 18, 100 + 32, 1, 1},
      {80 + 40 * 18, 100 + 12 * 32, 40, 12},
      {1519.9, 899.9, 79, 24},
      {1520, 900, 79, 24},
      {0, 0, 0, 0},
      {1599, 999, 79, 24},
      {10, 500, 0, 12},
      {800, 50, 40, 0},
      {1e12, -1e12, 79, 0},
      {-1e300, 1e300, 0, 24},
      {__builtin_nan(""), __builtin_nan(""), 0, 0},
  };
  for (const Case& c : cases) {
    const vga::CellPoint p = vga::CellAt(v, c.x, c.y);
    EXPECT_EQ(p.col, c.col) << c.x << "," << c.y;
    EXPECT_EQ(p.row, c.row) << c.x << "," << c.y;
  }
}

}  // namespace
