#include "screen_reader.h"

#include <algorithm>

#include "console/window/vga_glyphs.h"

namespace window_e2e {
namespace {

constexpr int kPictureW = 80 * kCellWidth;
constexpr int kPictureH = 25 * kCellHeight;

// The VGA's text palette.
constexpr support::Palette kPalette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Each character's nine columns: the glyph's eight, leftmost from bit 7,
// then the ninth, which repeats the eighth for the line-drawing bytes C0h
// to DFh only.
support::Font NineColumnFont() {
  support::Font font{};
  for (int ch = 0; ch < 256; ++ch) {
    const bool line_drawing = ch >= 0xC0 && ch <= 0xDF;
    for (int y = 0; y < kCellHeight; ++y) {
      const uint8_t bits = window::kVgaGlyphs[ch][y];
      uint16_t row = 0;
      for (int x = 0; x < 8; ++x) {
        if (bits & (0x80 >> x)) row = static_cast<uint16_t>(row | 1u << x);
      }
      if (line_drawing && (bits & 1)) row = static_cast<uint16_t>(row | 1u << 8);
      font[ch][y] = row;
    }
  }
  return font;
}

}  // namespace

ScreenReader::ScreenReader() : matcher_(kCellWidth, kCellHeight, NineColumnFont(), kPalette) {}

Placement PlacementIn(int width, int height) {
  Placement at;
  at.scale = std::max(1, std::min(width / kPictureW, height / kPictureH));
  at.left = (width - kPictureW * at.scale) / 2;
  at.top = (height - kPictureH * at.scale) / 2;
  return at;
}

vc::Screen ScreenReader::Read(const Image& shot) const {
  const Placement at = PlacementIn(shot.width, shot.height);
  return matcher_.Read(shot, at.left, at.top, at.scale);
}

}  // namespace window_e2e
