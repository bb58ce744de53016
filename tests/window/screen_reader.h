// Reads screenshots of the window back into cells.
//
// The window draws the 720x400 picture of 9x16 cells at the largest whole
// scale that fits, centred; the shared matcher (support/cell_matcher.h)
// reads it, with the cells in its canonical form. The reader's palette and
// the placement of each glyph's nine columns are written out here on their
// own, not taken from the window's drawing code, so that a wrong colour or
// a misplaced column in the window shows up as an unreadable cell instead
// of being read back as what it was meant to be. Pure: fed pictures, no I/O.
#pragma once

#include <stdint.h>

#include "console/virtual/virtual_console.h"
#include "support/cell_matcher.h"
#include "support/image.h"

namespace window_e2e {

using support::Image;
using support::kUnreadable;

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;

// Where the window draws the picture: its top-left pixel and the whole
// scale of its pixels, the largest that fits (at least 1), centred.
struct Placement {
  int left = 0;
  int top = 0;
  int scale = 1;
};
Placement PlacementIn(int width, int height);

class ScreenReader {
 public:
  ScreenReader();

  // The cells of a window's screenshot, the picture placed as PlacementIn
  // says.
  vc::Screen Read(const Image& shot) const;

  // The canonical form of a cell as the program stores it.
  uint16_t Canonical(uint16_t cell) const { return matcher_.Canonical(cell); }
  vc::Screen Canonical(const vc::Screen& screen) const { return matcher_.Canonical(screen); }

 private:
  support::CellMatcher matcher_;
};

}  // namespace window_e2e
