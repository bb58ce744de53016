// Reads screenshots of the window back into cells.
//
// Each cell of the 720x400 picture (scaled by a whole factor) is a 9x16
// grid of palette colours: its two colours give the attribute and the
// pattern gives the character, matched against the glyph table the window
// is built with. Several cells can look the same (a blank, 00h and FFh; a
// full block and a blank in its colour), so cells are compared in canonical
// form: the lowest character, then the lowest attribute, with that look.
// Pure: fed pictures, no I/O.
#pragma once

#include <stdint.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "console/virtual/virtual_console.h"
#include "support/image.h"

namespace window_e2e {

using support::Image;

// Parses a binary PPM (P6, maximum 255); false when it is not one.
bool ParsePpm(const std::string& bytes, Image* out);

// A cell that is not two palette colours in a glyph's pattern, or whose
// pixels are not whole blocks of the scale.
inline constexpr uint16_t kUnreadable = 0xFFFF;

class ScreenReader {
 public:
  ScreenReader();

  // The cells of a window's screenshot: the picture at the largest whole
  // scale that fits, centred, as the window draws it.
  vc::Screen Read(const Image& shot) const;

  // The canonical form of a cell as the program stores it.
  uint16_t Canonical(uint16_t cell) const;
  vc::Screen Canonical(const vc::Screen& screen) const;

 private:
  using Pattern = std::vector<uint16_t>;  // 16 rows of 9 bits, bit 8 the leftmost pixel

  // The canonical cell of pattern drawn in colour fg on bg (-1: none).
  uint16_t CanonicalOf(const Pattern& on, int a, int b) const;
  int LowestChar(const Pattern& p) const;

  std::unordered_map<std::string, int> lowest_char_;  // pattern bytes -> lowest byte with that glyph
};

}  // namespace window_e2e
