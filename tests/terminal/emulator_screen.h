// A terminal emulator's screenshot read back as the 80x25 cells of a frame.
//
// Fonts and palettes differ from one emulator to the next, so a screenshot
// is compared with the frame it should show only in what they all share:
// each cell's background class (the attribute's background colour) and
// whether it holds a glyph. Every cell of one class must show one colour,
// and different classes different colours.
#pragma once

#include <optional>
#include <string>

#include "console/virtual/virtual_console.h"
#include "support/image.h"

namespace emulator {

// Where the cells lie in the screenshot, in pixels: cell (x, y) covers
// left + x * width .. + width - 1, and likewise downwards.
struct Grid {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Finds the cells of a frame of the issue: the body's colour is the most
// common one, column 1 of rows 2 to 24 and column 80 of the middle row are
// blanks in it, and rows 1 and 25 (the bars) are not. Nothing when the
// screenshot does not show such a frame on whole cells.
std::optional<Grid> FindGrid(const support::Image& shot);

// Empty when the screenshot shows `want` in classes and glyphs as above;
// otherwise the first fault found. The cell (skip_x, skip_y), when inside,
// is not compared (where the terminal draws its own cursor).
std::string Compare(const support::Image& shot, const Grid& grid, const vc::Screen& want, int skip_x = -1,
                    int skip_y = -1);

// Writes the screenshot as a binary PPM, for a look after a failure.
void SavePpm(const support::Image& shot, const std::string& path);

}  // namespace emulator
