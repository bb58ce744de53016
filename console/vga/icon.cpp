#include "console/vga/icon.h"

#include "console/vga_palette.h"

namespace vga {
namespace {

// The colour of the last rectangle that covers a point. The point is given
// in units of 1/scale of a grid unit, so that every comparison is exact.
uint32_t ColourAt(int64_t x, int64_t y, int64_t scale) {
  uint32_t rgb = 0;
  for (const IconRect& r : kIcon) {
    if (x >= r.x * scale && x < (r.x + r.width) * scale && y >= r.y * scale && y < (r.y + r.height) * scale) {
      rgb = kVgaPalette[r.colour & 0x0F];
    }
  }
  return rgb;
}

}  // namespace

void DrawIcon(uint32_t* pixels, int size) {
  // Sample i of pixel p lies at (p * kIconSamples + i + 1/2) / (size *
  // kIconSamples) of the grid's width; doubled, that is a whole number of
  // units of 1/(2 * size * kIconSamples) of the width, and a grid unit is
  // 2 * size * kIconSamples / kIconGrid of those.
  const int64_t steps = 2 * static_cast<int64_t>(size) * kIconSamples;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      uint32_t sum[3] = {0, 0, 0};
      for (int j = 0; j < kIconSamples; ++j) {
        for (int i = 0; i < kIconSamples; ++i) {
          // The point's coordinates times kIconGrid, in the units above.
          const int64_t x = (2 * (static_cast<int64_t>(px) * kIconSamples + i) + 1) * kIconGrid;
          const int64_t y = (2 * (static_cast<int64_t>(py) * kIconSamples + j) + 1) * kIconGrid;
          const uint32_t rgb = ColourAt(x, y, steps);
          sum[0] += rgb >> 16;
          sum[1] += (rgb >> 8) & 0xFF;
          sum[2] += rgb & 0xFF;
        }
      }
      constexpr uint32_t kCount = kIconSamples * kIconSamples;
      uint32_t argb = 0xFF000000u;
      for (int c = 0; c < 3; ++c) argb |= ((sum[c] + kCount / 2) / kCount) << (16 - 8 * c);
      pixels[py * size + px] = argb;
    }
  }
}

}  // namespace vga
