/*
 * Turns 80x25 text cells into opaque 32-bit pixels, widening eight-column glyphs to nine columns.
 * DrawCells paints a whole screen into the caller's buffer, while NineColumnRow gives one scan
 * line as bits. Each applies the ninth-column rule by itself, so a change to one must be made in
 * the other.
 */
#include "console/window/text_picture.h"

#include "console/window/vga_glyphs.h"
#include "console/vga_palette.h"

namespace window {
namespace {

constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint8_t kForegroundMask = 0x0F;
constexpr uint8_t kBackgroundMask = 0x07;  // bit 7 is blink, not a bright background
constexpr int kBackgroundShift = 4;

bool IsLineDrawing(uint8_t ch) { return ch >= kFirstLineDrawing && ch <= kLastLineDrawing; }

}  // namespace

// Bit 8 is the leftmost pixel and bit 0 the ninth: glyph bits 0x81 give 0x103 for a line-drawing
// character, 0x102 otherwise.
uint16_t NineColumnRow(uint8_t ch, int y) {
  const uint8_t bits = kVgaGlyphs[ch][y];
  const uint16_t ninth = IsLineDrawing(ch) ? (bits & 1) : 0;
  return static_cast<uint16_t>(bits << 1 | ninth);
}

void DrawCells(const uint16_t* cells, uint32_t* pixels, int pitch) {
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const uint16_t cell = cells[row * 80 + col];
      const uint8_t ch = static_cast<uint8_t>(cell);
      const uint8_t attr = static_cast<uint8_t>(cell >> 8);
      // Attribute 0x9E picks background 1 and foreground 14, just as 0x1E does.
      const uint32_t colours[2] = {kOpaque | kVgaPalette[(attr >> kBackgroundShift) & kBackgroundMask],
                                   kOpaque | kVgaPalette[attr & kForegroundMask]};
      const bool line_drawing = IsLineDrawing(ch);
      // pitch counts pixels, not bytes.
      uint32_t* out = pixels + row * kCellHeight * pitch + col * kCellWidth;
      for (int y = 0; y < kCellHeight; ++y, out += pitch) {
        const unsigned bits = kVgaGlyphs[ch][y];
        out[0] = colours[(bits >> 7) & 1];
        out[1] = colours[(bits >> 6) & 1];
        out[2] = colours[(bits >> 5) & 1];
        out[3] = colours[(bits >> 4) & 1];
        out[4] = colours[(bits >> 3) & 1];
        out[5] = colours[(bits >> 2) & 1];
        out[6] = colours[(bits >> 1) & 1];
        out[7] = colours[bits & 1];
        out[8] = colours[line_drawing ? (bits & 1) : 0];
      }
    }
  }
}

}  // namespace window
