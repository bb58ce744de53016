// The character generator of the window: the 8x16 glyph of every byte.
//
// The table is made at build time from the system's PC screen fonts
// (tools/font_table); no font file is part of the source.
#pragma once

#include <stdint.h>

namespace window {

// kVgaGlyphs[ch][y]: scan line y (0..15) of byte ch's glyph, the leftmost
// pixel in bit 7.
extern const uint8_t kVgaGlyphs[256][16];

}  // namespace window
