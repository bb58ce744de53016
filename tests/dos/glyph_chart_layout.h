// Where GLYPHS.COM puts each character and each colour, shared by the
// program that draws the chart and the tests that read it.
#pragma once

#include <stdint.h>

namespace glyph_chart {

inline constexpr int kGlyphsPerRow = 32;
inline constexpr int kFirstGlyphRow = 1;
inline constexpr uint8_t kGlyphAttr = 0x07;  // light grey on black
inline constexpr int kPaletteRow = 10;
inline constexpr uint8_t kFullBlock = 0xDB;
inline constexpr int kPromptRow = 12;

// The 0-based cell of character ch, and of the full block in colour c.
inline constexpr int GlyphCol(int ch) { return 2 * (ch % kGlyphsPerRow); }
inline constexpr int GlyphRow(int ch) { return kFirstGlyphRow + ch / kGlyphsPerRow; }
inline constexpr int PaletteCol(int colour) { return 2 * colour; }

}  // namespace glyph_chart
