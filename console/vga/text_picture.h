// The picture of the VGA's 80x25 colour text mode: cells to pixels.
//
// Cells are 9x16 pixels, so the screen is 720x400. The character generator
// draws eight pixel columns from the glyph; the ninth repeats the eighth for
// the line-drawing bytes C0h to DFh, so their lines join, and shows the
// background for every other byte. Attribute bit 7 selects blinking, as the
// PC sets it up: the background is bits 4 to 6, one of the eight dark
// colours. Blinking characters are drawn in their visible phase (the reader
// never sets the bit).
#pragma once

#include <stdint.h>

#include "console/cell_store.h"
#include "console/vga_palette.h"

namespace vga {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kPictureWidth = kScreenCols * kCellWidth;    // 720
inline constexpr int kPictureHeight = kScreenRows * kCellHeight;  // 400

inline constexpr uint8_t kFirstLineDrawing = 0xC0;
inline constexpr uint8_t kLastLineDrawing = 0xDF;

// The opaque 0xFFRRGGBB pixel of PC colour 0..15.
inline constexpr uint32_t Argb(uint8_t colour) { return 0xFF000000u | kVgaPalette[colour & 0x0F]; }

// The same pixel with red and blue swapped, 0xFFBBGGRR: in a little-endian
// machine's memory the bytes R, G, B, A, as a canvas's image data holds them.
inline constexpr uint32_t Abgr(uint8_t colour) {
  const uint32_t rgb = kVgaPalette[colour & 0x0F];
  return 0xFF000000u | (rgb & 0x00FF00u) | (rgb >> 16) | ((rgb & 0xFFu) << 16);
}

// A pixel format: the 32-bit pixel of each of the 16 PC colours.
struct PixelColours {
  uint32_t of[16];
};

template <uint32_t (*Pixel)(uint8_t)>
constexpr PixelColours MakePixelColours() {
  PixelColours colours{};
  for (int i = 0; i < 16; ++i) colours.of[i] = Pixel(static_cast<uint8_t>(i));
  return colours;
}

inline constexpr PixelColours kArgbPixels = MakePixelColours<Argb>();  // an SDL texture's ARGB8888
inline constexpr PixelColours kRgbaBytes = MakePixelColours<Abgr>();   // a canvas's RGBA bytes

// Draws the 2,000 cells (character low byte, attribute high byte) as pixels
// of the given format into pixels, pitch pixels a row, 720x400 in all.
void DrawCells(const uint16_t* cells, uint32_t* pixels, int pitch, const PixelColours& colours = kArgbPixels);

// The glyph's nine pixel columns of scan line y for byte ch, bit 8 the
// leftmost and bit 0 the ninth column.
uint16_t NineColumnRow(uint8_t ch, int y);

}  // namespace vga
