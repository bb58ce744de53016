/*
 * Turns character cells into pixels. DrawCells splits each cell into its byte and attribute, looks
 * up two colours, and lets the bits from NineColumnRow choose between them, one scan line at a
 * time.
 */
#include "console/vga/text_picture.h"

#include "console/vga/vga_glyphs.h"

namespace vga {
namespace {

constexpr uint8_t kBackgroundMask = 0x07;  // bit 7 is blink, not a bright background

bool IsLineDrawing(uint8_t ch) { return ch >= kFirstLineDrawing && ch <= kLastLineDrawing; }

}  // namespace

uint16_t NineColumnRow(uint8_t ch, int y) {
  const uint8_t bits = kVgaGlyphs[ch][y];
  const uint16_t ninth = IsLineDrawing(ch) ? (bits & 1) : 0;
  // A glyph row of FFh becomes 1FFh for byte C4h, but 1FEh for byte 41h.
  return static_cast<uint16_t>(bits << 1 | ninth);
}

void DrawCells(const uint16_t* cells, uint32_t* pixels, int pitch, const PixelColours& colours) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const uint16_t cell = cells[row * kScreenCols + col];
      const uint8_t ch = CellChar(cell);
      const uint8_t attr = CellAttr(cell);
      const uint32_t pair[2] = {colours.of[AttrBackground(attr) & kBackgroundMask],
                                colours.of[AttrForeground(attr)]};
      // pitch counts pixels, not bytes: cell (1, 1) starts at 16 * pitch + 9.
      uint32_t* out = pixels + row * kCellHeight * pitch + col * kCellWidth;
      for (int y = 0; y < kCellHeight; ++y, out += pitch) {
        const unsigned bits = NineColumnRow(ch, y);
        for (int x = 0; x < kCellWidth; ++x) out[x] = pair[(bits >> (kCellWidth - 1 - x)) & 1];
      }
    }
  }
}

}  // namespace vga
