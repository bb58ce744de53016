// Turns screenshots of the emulated colour text screen back into cells.
//
// The decoder learns the look of every character and colour from a
// screenshot of the glyph chart (GLYPHS.COM), then reads each 80x25 cell of
// a screenshot as a glyph in two colours. Several cells can look the same (a
// blank, 00h and FFh; a full block and a blank in its colour; a half block
// and its opposite in swapped colours), so cells are compared in canonical
// form: the lowest character and attribute with that look. Pure: fed images,
// no I/O.
#pragma once

#include <stdint.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "console/virtual/virtual_console.h"
#include "support/image.h"

namespace dos_e2e {

using support::Image;

// A cell that matches no glyph in two known colours (the blinking cursor
// over a character, a picture caught mid-update).
inline constexpr uint16_t kUnreadable = 0xFFFF;

class ScreenDecoder {
 public:
  // Learns glyphs and colours from a screenshot of the glyph chart. Returns
  // false, with the reason in why, when the picture is not the chart.
  bool Learn(const Image& chart, std::string* why);

  // The 2,000 cells of a screenshot in canonical form; a cell that cannot
  // be read is kUnreadable.
  vc::Screen Decode(const Image& shot) const;

  // The canonical form of a cell as the program stores it.
  uint16_t Canonical(uint16_t cell) const;
  vc::Screen Canonical(const vc::Screen& screen) const;

  int cell_width() const { return cell_width_; }
  int cell_height() const { return cell_height_; }

 private:
  using Mask = std::array<uint16_t, 32>;  // one bit a pixel, a word a scan line

  // The canonical cell of mask drawn in colour fg on colour bg.
  uint16_t CanonicalOf(const Mask& mask, int fg, int bg) const;
  int ColourIndex(const uint8_t* pixel) const;
  static uint16_t MakeCellOf(uint8_t ch, int fg, int bg);

  int cell_width_ = 0;
  int cell_height_ = 0;
  std::array<uint32_t, 16> palette_{};
  std::array<Mask, 256> glyphs_{};
  std::map<Mask, uint8_t> lowest_char_;  // each look's lowest character
  Mask empty_{};
  Mask full_{};
};

// Renders cells with a font and a palette into a picture, as the display
// would; the decoder's tests draw their screens with it.
Image RenderCells(const vc::Screen& cells, int cell_width, int cell_height,
                  const std::array<std::vector<uint16_t>, 256>& font, const std::array<uint32_t, 16>& palette);

}  // namespace dos_e2e
