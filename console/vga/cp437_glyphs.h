// The 256 glyphs of the VGA's 8x16 character generator for code page 437,
// gathered from PC screen fonts through their Unicode tables.
#pragma once

#include <stdint.h>

#include <array>
#include <string_view>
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

// The bytes whose glyphs a picture needs when what it shows is the
// program's own texts, all printable ASCII, and the text `utf8` (the
// issue's source): printable ASCII and the byte of each of its characters
// (one that code page 437 lacks, or a malformed byte, needs none).
std::array<bool, 256> BytesShown(std::string_view utf8);

// Blanks the glyph of every byte not kept: a picture that never shows a
// character need not carry its glyph, and blank glyphs cost a download
// next to nothing.
void KeepGlyphs(const std::array<bool, 256>& kept, GlyphSet* set);

}  // namespace vga
