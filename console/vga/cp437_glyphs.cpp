#include "console/vga/cp437_glyphs.h"

#include <cstring>

#include "console/cp437.h"

namespace vga {
namespace {

constexpr int kFirstPrintableAscii = 0x20;
constexpr int kLastPrintableAscii = 0x7E;

// Characters that some fonts lack, and characters of the same shape that
// they do have: the VGA's pointers 10h and 11h are the filled triangles.
struct LookAlike {
  uint16_t wanted;
  uint16_t instead;
};
constexpr LookAlike kLookAlikes[] = {
    {0x25BA, 0x25B6},  // black right-pointing pointer -> triangle
    {0x25C4, 0x25C0},  // black left-pointing pointer -> triangle
    {0x25AC, 0x2582},  // black rectangle -> lower quarter block
    {0x2219, 0x00B7},  // bullet operator -> middle dot
    {0x00A0, 0x0020},  // no-break space -> space
};

bool Copy(const PsfFont& font, uint32_t cp, Glyph* out) {
  const uint8_t* rows = font.GlyphFor(cp);
  if (rows == nullptr) return false;
  std::memcpy(out->data(), rows, kGlyphHeight);
  return true;
}

}  // namespace

Glyph MissingGlyph() {
  Glyph g{};
  // A box from scan line 2 to 13 and pixel 1 to 6, inside the cell's margins.
  g[2] = g[13] = 0x7E;
  for (int y = 3; y < 13; ++y) g[y] = 0x42;
  return g;
}

std::array<bool, 256> BytesShown(std::string_view utf8) {
  std::array<bool, 256> shown{};
  for (int byte = kFirstPrintableAscii; byte <= kLastPrintableAscii; ++byte) shown[byte] = true;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    uint32_t cp = 0;
    const int length = DecodeUtf8(p, end, &cp);
    p += length > 0 ? length : 1;
    const int byte = length > 0 ? UnicodeToCp437(cp) : -1;
    if (byte >= 0) shown[byte] = true;
  }
  return shown;
}

void KeepGlyphs(const std::array<bool, 256>& kept, GlyphSet* set) {
  for (int byte = 0; byte < 256; ++byte) {
    if (!kept[byte]) set->glyphs[byte] = Glyph{};
  }
}

GlyphSet BuildCp437Glyphs(const std::vector<const PsfFont*>& fonts) {
  GlyphSet set;
  for (int byte = 0; byte < 256; ++byte) {
    const uint16_t cp = kCp437ToUnicode[byte];
    set.origin[byte] = GlyphOrigin::kMissing;
    set.font[byte] = -1;
    set.glyphs[byte] = MissingGlyph();
    bool found = false;
    for (size_t f = 0; f < fonts.size() && !found; ++f) {
      if (fonts[f]->height() != kGlyphHeight) continue;
      if (Copy(*fonts[f], cp, &set.glyphs[byte])) {
        set.origin[byte] = GlyphOrigin::kFont;
        set.font[byte] = static_cast<int8_t>(f);
        found = true;
      }
    }
    for (const LookAlike& alike : kLookAlikes) {
      if (found || alike.wanted != cp) continue;
      for (size_t f = 0; f < fonts.size() && !found; ++f) {
        if (fonts[f]->height() != kGlyphHeight) continue;
        if (Copy(*fonts[f], alike.instead, &set.glyphs[byte])) {
          set.origin[byte] = GlyphOrigin::kLookAlike;
          set.font[byte] = static_cast<int8_t>(f);
          found = true;
        }
      }
    }
  }
  return set;
}

}  // namespace vga
