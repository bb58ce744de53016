// A picture as the tests read it: RGB, three bytes a pixel, row after row.
#pragma once

#include <stdint.h>

#include <vector>

namespace support {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  // The colour of pixel (x, y) as 0xRRGGBB; the pixel must be inside.
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }
  // Paints pixel (x, y), which must be inside, in colour 0xRRGGBB.
  void Set(int x, int y, uint32_t colour) {
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
  }
};

}  // namespace support
