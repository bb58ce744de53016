// Turns screenshots of the emulated colour text screen back into cells.
//
// The decoder learns the look of every character and colour from a
// screenshot of the glyph chart (GLYPHS.COM), then has the shared matcher
// (support/cell_matcher.h) read each 80x25 cell of a screenshot as a glyph
// in two colours, in its canonical form. Pure: fed images, no I/O.
#pragma once

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

#include "console/virtual/virtual_console.h"
#include "support/cell_matcher.h"
#include "support/image.h"

namespace dos_e2e {

using support::Image;
using support::kUnreadable;

class ScreenDecoder {
 public:
  // Learns glyphs and colours from a screenshot of the glyph chart. Returns
  // false, with the reason in why, when the picture is not the chart.
  bool Learn(const Image& chart, std::string* why);

  // The 2,000 cells of a screenshot in canonical form; a cell that cannot
  // be read is kUnreadable.
  vc::Screen Decode(const Image& shot) const;

  // The canonical form of a cell as the program stores it.
  uint16_t Canonical(uint16_t cell) const { return matcher_.Canonical(cell); }
  vc::Screen Canonical(const vc::Screen& screen) const { return matcher_.Canonical(screen); }

  int cell_width() const { return matcher_.cell_width(); }
  int cell_height() const { return matcher_.cell_height(); }

 private:
  support::CellMatcher matcher_;
};

// Renders cells with a font and a palette into a picture, as the display
// would; the decoder's tests draw their screens with it.
Image RenderCells(const vc::Screen& cells, int cell_width, int cell_height,
                  const std::array<std::vector<uint16_t>, 256>& font,
                  const std::array<uint32_t, 16>& palette);

}  // namespace dos_e2e
