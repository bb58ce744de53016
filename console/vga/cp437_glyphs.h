// The 256 glyphs of the VGA's 8x16 character generator for code page 437,
// gathered from PC screen fonts through their Unicode tables.
#pragma once

#include <stdint.h>

#include <array>
#include <vector>

#include "console/vga/psf_font.h"

namespace vga {

inline constexpr int kGlyphHeight = 16;

using Glyph = std::array<uint8_t, kGlyphHeight>;  // a byte a scan line, leftmost pixel in bit 7

// Where a byte's glyph came from.
enum class GlyphOrigin : uint8_t {
  kFont,       // the character itself, from the first font that has it
  kLookAlike,  // a font's glyph for a character of the same shape (U+25B6 for U+25BA)
  kMissing,    // no font has it: a hollow box, the usual mark of a missing glyph
};

struct GlyphSet {
  std::array<Glyph, 256> glyphs{};
  std::array<GlyphOrigin, 256> origin{};
  std::array<int8_t, 256> font{};  // index into the fonts given, -1 for kMissing
};

// For each byte, the glyph of kCp437ToUnicode[byte] from the first of the
// fonts (all 16 lines high) that lists it, else a look-alike's, else the
// hollow box.
GlyphSet BuildCp437Glyphs(const std::vector<const PsfFont*>& fonts);

// The hollow box drawn for a character that no font has.
Glyph MissingGlyph();

}  // namespace vga
