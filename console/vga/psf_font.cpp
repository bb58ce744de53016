/*
 * Turns a font file's bytes into an array of glyph bitmaps and a map from code point to glyph
 * number. Parse picks a reader by the magic bytes; the reader checks the sizes, copies the glyphs
 * and then walks the Unicode table, one list per glyph. GlyphFor joins the two results. A reader
 * that fails part way can leave some of them filled, so lookups count only after Parse has
 * returned true.
 */
#include "console/vga/psf_font.h"

#include <cstring>

#include "console/cp437.h"

namespace vga {
namespace {

// PSF version 1: two magic bytes, a mode byte and the glyph height; the
// glyphs follow, 256 or 512 of them, then (mode bit 1) the Unicode table as
// little-endian 16-bit values, each glyph's list ended by FFFFh, with FFFEh
// opening the multi-character sequences that follow in that list.
constexpr uint8_t kPsf1Magic0 = 0x36;
constexpr uint8_t kPsf1Magic1 = 0x04;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1StartSequence = 0xFFFE;

// PSF version 2: a 32-byte little-endian header; the Unicode table is UTF-8,
// each glyph's list ended by FFh, with FEh opening the sequences.
constexpr uint32_t kPsf2Magic = 0x864AB572;
constexpr uint32_t kPsf2FlagHasTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2StartSequence = 0xFE;
constexpr size_t kPsf2HeaderSize = 32;

constexpr int kGlyphWidth = 8;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool PsfFont::Parse(const uint8_t* data, size_t size, std::string* why) {
  // Cleared first, since emplace would keep an earlier font's entries.
  glyph_of_cp_.clear();
  glyphs_.clear();
  if (size >= 4 && data[0] == kPsf1Magic0 && data[1] == kPsf1Magic1) return ParseVersion1(data, size, why);
  if (size >= kPsf2HeaderSize && Le32(data) == kPsf2Magic) return ParseVersion2(data, size, why);
  *why = "not a PSF font";
  return false;
}

bool PsfFont::ParseVersion1(const uint8_t* data, size_t size, std::string* why) {
  const uint8_t mode = data[2];
  height_ = data[3];
  glyph_count_ = (mode & kPsf1Mode512) ? 512 : 256;
  const size_t glyph_bytes = static_cast<size_t>(glyph_count_) * height_;
  if (height_ == 0 || size < 4 + glyph_bytes) {
    *why = "the glyphs are cut short";
    return false;
  }
  if (!(mode & kPsf1ModeHasTable)) {
    *why = "the font has no Unicode table";
    return false;
  }
  glyphs_.assign(data + 4, data + 4 + glyph_bytes);
  // With 16 lines and mode 02h, 256 glyphs take 4,096 bytes, so the table starts at offset 4,100.
  size_t at = 4 + glyph_bytes;
  for (int glyph = 0; glyph < glyph_count_; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > size) {
        *why = "the Unicode table is cut short";
        return false;
      }
      const uint16_t value = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
      at += 2;
      if (value == kPsf1Separator) break;
      // Set before the test below, so neither the marker nor the rest of this glyph's list is
      // entered in the map.
      if (value == kPsf1StartSequence) in_sequence = true;
      if (!in_sequence) glyph_of_cp_.emplace(value, glyph);
    }
  }
  return true;
}

bool PsfFont::ParseVersion2(const uint8_t* data, size_t size, std::string* why) {
  const uint32_t header_size = Le32(data + 8);
  const uint32_t flags = Le32(data + 12);
  const uint32_t count = Le32(data + 16);
  const uint32_t bytes_per_glyph = Le32(data + 20);
  const uint32_t height = Le32(data + 24);
  const uint32_t width = Le32(data + 28);
  // With one byte per scan line, bytes per glyph must equal the height. The limits hold the glyph
  // data to 65,536 * 64 bytes, 4 MiB, and let the casts to int keep their values.
  if (width != kGlyphWidth || bytes_per_glyph != height || height == 0 || height > 64 || count == 0 ||
      count > 65536) {
    *why = "not an eight-pixel-wide font";
    return false;
  }
  if (!(flags & kPsf2FlagHasTable)) {
    *why = "the font has no Unicode table";
    return false;
  }
  height_ = static_cast<int>(height);
  glyph_count_ = static_cast<int>(count);
  const size_t glyph_bytes = static_cast<size_t>(count) * bytes_per_glyph;
  // The order matters: size - header_size would wrap around if the header were longer than the
  // file. A header over 32 bytes passes, and its extra bytes are skipped.
  if (header_size < kPsf2HeaderSize || size < header_size || size - header_size < glyph_bytes) {
    *why = "the glyphs are cut short";
    return false;
  }
  glyphs_.assign(data + header_size, data + header_size + glyph_bytes);
  const uint8_t* p = data + header_size + glyph_bytes;
  const uint8_t* end = data + size;
  for (int glyph = 0; glyph < glyph_count_; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (p >= end) {
        *why = "the Unicode table is cut short";
        return false;
      }
      // FFh and FEh never occur in UTF-8, so one byte tells a marker from a character.
      if (*p == kPsf2Separator) {
        ++p;
        break;
      }
      if (*p == kPsf2StartSequence) {
        in_sequence = true;
        ++p;
        continue;
      }
      uint32_t cp;
      const int length = DecodeUtf8(p, end, &cp);
      if (length == 0) {
        *why = "the Unicode table holds malformed UTF-8";
        return false;
      }
      p += length;
      // Characters in a sequence are decoded only to step over them. For a repeated code point,
      // emplace keeps the first glyph.
      if (!in_sequence) glyph_of_cp_.emplace(cp, glyph);
    }
  }
  return true;
}

// The pointer goes into glyphs_ and holds until the next Parse. Glyph 65 of a 16-line font starts
// at byte 1,040.
const uint8_t* PsfFont::GlyphFor(uint32_t cp) const {
  const auto it = glyph_of_cp_.find(cp);
  if (it == glyph_of_cp_.end()) return nullptr;
  return glyphs_.data() + static_cast<size_t>(it->second) * height_;
}

}  // namespace vga
