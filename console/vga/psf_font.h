// A PC screen font in the Linux console's PSF format (version 1 or 2), with
// its Unicode table.
//
// Pure: fed the font file's bytes (already decompressed), no I/O. Only fonts
// eight pixels wide are accepted, the width of the VGA's character
// generator; their glyphs are one byte per scan line, the leftmost pixel in
// bit 7.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace vga {

class PsfFont {
 public:
  // Reads a whole font file. Returns false, with the reason in why, when the
  // bytes are not an eight-pixel-wide PSF font with a Unicode table.
  bool Parse(const uint8_t* data, size_t size, std::string* why);

  int height() const { return height_; }
  int glyph_count() const { return glyph_count_; }

  // The glyph that the font's Unicode table gives for code point cp, one
  // byte per scan line; nullptr when the table does not list cp.
  const uint8_t* GlyphFor(uint32_t cp) const;

 private:
  bool ParseVersion1(const uint8_t* data, size_t size, std::string* why);
  bool ParseVersion2(const uint8_t* data, size_t size, std::string* why);

  int height_ = 0;
  int glyph_count_ = 0;
  std::vector<uint8_t> glyphs_;          // glyph_count_ * height_ bytes
  std::map<uint32_t, int> glyph_of_cp_;  // first glyph listed for a code point
};

}  // namespace vga
