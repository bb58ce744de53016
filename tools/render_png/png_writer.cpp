/*
 * Builds the file front to back in one growing byte vector: signature, header chunk, all rows
 * compressed into a single data chunk, then an empty end chunk.
 */
#include "png_writer.h"

#include <zlib.h>

#include <string>

namespace render_png {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kBitDepth = 8;
constexpr uint8_t kColourTypeRgb = 2;
constexpr uint8_t kFilterNone = 0;

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  // PNG stores integers most significant byte first, so 720 (0x2D0) becomes 00 00 02 D0.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void Chunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  // Stops at four letters to leave out the literal's terminating NUL.
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Be32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out(kSignature, kSignature + sizeof kSignature);
  std::vector<uint8_t> header;
  Be32(header, static_cast<uint32_t>(width));
  Be32(header, static_cast<uint32_t>(height));
  // The zeros select deflate, the standard filter set and no interlace, and complete the 13 bytes
  // IHDR must have.
  header.insert(header.end(), {kBitDepth, kColourTypeRgb, 0, 0, 0});
  Chunk(out, "IHDR", header);

  // Each scan line starts with its filter byte.
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(kFilterNone);
    // rgb must hold width * height * 3 bytes without row padding: at width 2, row 1 is bytes 6 to
    // 11.
    raw.insert(raw.end(), rgb.begin() + static_cast<long>(y) * width * 3,
               rgb.begin() + static_cast<long>(y + 1) * width * 3);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  // compress2 has replaced the worst-case bound with the real length, so the unused tail is cut
  // before the chunk's length and CRC are taken.
  packed.resize(packed_size);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace render_png
