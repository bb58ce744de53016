// A minimal PNG encoder: 8-bit RGB, no interlace, one zlib stream.
// Pure: pixels in, file bytes out.
#pragma once

#include <stdint.h>

#include <vector>

namespace render_png {

// The PNG file of a width x height picture given as RGB bytes, row after row.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace render_png
