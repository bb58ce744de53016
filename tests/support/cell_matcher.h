// Reads pictures of the 80x25 colour text screen back into cells, for the
// end-to-end tests: fed a font (each character's pixels) and the sixteen
// colours, from whichever source a test has (a copy of the font, or a
// screenshot of a chart of every glyph).
//
// Each cell is a glyph in two colours: the pattern gives the character, the
// colours the attribute. Several cells look the same (a blank, 00h and FFh;
// a full block and a blank in its colour; a half block and its opposite in
// swapped colours; any blink bit), so cells are compared in one canonical
// form: of the cells the screen can show with that look, the lowest
// character, then the lowest attribute. A colour no pixel shows is taken as
// 0, and the background is one of colours 0 to 7, as bit 7 is blink.
// Pure: fed pictures, no I/O.
#pragma once

#include <stdint.h>

#include <array>
#include <map>

#include "console/virtual/virtual_console.h"
#include "support/image.h"

namespace support {

// A cell that is not a glyph in two of the colours, or whose pixels are not
// whole blocks of the scale: a picture caught mid-update, a cursor over a
// character.
inline constexpr uint16_t kUnreadable = 0xFFFF;

inline constexpr int kMaxCellWidth = 16;
inline constexpr int kMaxCellHeight = 32;

// One character's look: a word a scan line, bit x set where column x is in
// the foreground colour.
using GlyphMask = std::array<uint16_t, kMaxCellHeight>;
using Font = std::array<GlyphMask, 256>;
// The sixteen colours as 0xRRGGBB, in attribute order.
using Palette = std::array<uint32_t, 16>;

class CellMatcher {
 public:
  // Reads nothing: every cell is unreadable.
  CellMatcher() = default;
  // Cells of cell_width x cell_height pixels (at most kMaxCellWidth x
  // kMaxCellHeight), drawn with font and palette.
  CellMatcher(int cell_width, int cell_height, const Font& font, const Palette& palette);

  int cell_width() const { return cell_width_; }
  int cell_height() const { return cell_height_; }

  // The 2,000 cells, in canonical form, of the text screen drawn in shot
  // with its top-left pixel at (left, top) and each of its pixels a scale x
  // scale block. All are unreadable when the screen does not fit in shot.
  vc::Screen Read(const Image& shot, int left, int top, int scale) const;

  // The canonical form of a cell as the program stores it.
  uint16_t Canonical(uint16_t cell) const;
  vc::Screen Canonical(const vc::Screen& screen) const;

 private:
  // The canonical cell of the look: pixels under ink_mask in colour ink,
  // the others in colour paper.
  uint16_t CanonicalOf(const GlyphMask& ink_mask, int ink, int paper) const;
  int ColourIndex(uint32_t rgb) const;

  int cell_width_ = 0;
  int cell_height_ = 0;
  Font font_{};
  Palette palette_{};
  GlyphMask full_{};                          // every pixel of a cell
  std::map<GlyphMask, uint8_t> lowest_char_;  // each look's lowest character
};

}  // namespace support
