/*
 * Builds PSF fonts of both versions in memory and checks which glyph the parser gives for a code
 * point, and which files it refuses. Psf1 and Psf2 write a header, then the glyph bitmaps, then a
 * Unicode table with one terminated entry per glyph. Each bitmap is filled with a byte derived
 * from its glyph number, so a single byte read through GlyphFor tells which glyph was found. The
 * rejection cases start from the same builders and cut the bytes short or pass unsuitable
 * arguments.
 */
#include "console/vga/psf_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vga::PsfFont;

// A version 1 font of 256 glyphs of height h, glyph g filled with byte g,
// whose Unicode table lists `table[g]` (FFFEh starts a sequence).
std::vector<uint8_t> Psf1(int h, const std::vector<std::vector<uint16_t>>& table, bool with_table = true) {
  // The third byte is the mode, where 0x02 announces the Unicode table, and the fourth is the
  // height, so h must fit in a byte.
  std::vector<uint8_t> out = {0x36, 0x04, static_cast<uint8_t>(with_table ? 0x02 : 0x00),
                              static_cast<uint8_t>(h)};
  for (int g = 0; g < 256; ++g) out.insert(out.end(), h, static_cast<uint8_t>(g));
  if (!with_table) return out;
  for (int g = 0; g < 256; ++g) {
    if (g < static_cast<int>(table.size())) {
      // Values are stored low byte first: 0x2591 becomes 91h, 25h.
      for (uint16_t v : table[g]) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
    // Glyphs without code points need this FFFFh terminator too, because the table has no glyph
    // numbers and an entry belongs to a glyph by position alone.
    out.push_back(0xFF);
    out.push_back(0xFF);
  }
  return out;
}

// Appends the low byte first, so 0x864AB572 is stored as 72h, B5h, 4Ah, 86h.
void Le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A version 2 font of `count` glyphs, width w, height h, with a UTF-8 table.
std::vector<uint8_t> Psf2(int count, int w, int h, const std::vector<std::string>& table) {
  std::vector<uint8_t> out;
  // The header is eight 32-bit fields in fixed order: magic, version, header size (32 bytes),
  // flags (1 for a Unicode table), glyph count, bytes per glyph, height and width.
  Le32(out, 0x864AB572);
  Le32(out, 0);
  Le32(out, 32);
  Le32(out, 1);
  Le32(out, count);
  Le32(out, h);
  Le32(out, h);
  Le32(out, w);
  // With the top bit set, even glyph 0 has a non-zero fill. The fills stay distinct for up to 128
  // glyphs.
  for (int g = 0; g < count; ++g) out.insert(out.end(), h, static_cast<uint8_t>(0x80 | g));
  for (int g = 0; g < count; ++g) {
    if (g < static_cast<int>(table.size())) out.insert(out.end(), table[g].begin(), table[g].end());
    // FFh ends a glyph's entry; it cannot occur inside UTF-8 text.
    out.push_back(0xFF);
  }
  return out;
}

TEST(PsfFont, Version1TableGivesEachCodePointItsGlyphAndSkipsSequences) {
  // Glyph 1 is U+00E8 and, as a sequence, e + combining grave; glyph 2 is
  // U+2591; glyph 3 lists U+00E8 again, which glyph 1 keeps.
  const auto bytes = Psf1(16, {{}, {0x00E8, 0xFFFE, 0x0065, 0x0300}, {0x2591}, {0x00E8}});
  PsfFont font;
  std::string why;
  ASSERT_TRUE(font.Parse(bytes.data(), bytes.size(), &why)) << why;
  EXPECT_EQ(font.height(), 16);
  EXPECT_EQ(font.glyph_count(), 256);
  // Stops the test on a null result before the next lines index it.
  ASSERT_NE(font.GlyphFor(0x00E8), nullptr);
  EXPECT_EQ(font.GlyphFor(0x00E8)[0], 1);
  EXPECT_EQ(font.GlyphFor(0x00E8)[15], 1);
  EXPECT_EQ(font.GlyphFor(0x2591)[0], 2);
  EXPECT_EQ(font.GlyphFor(0x0065), nullptr) << "a character inside a sequence names no glyph";
  EXPECT_EQ(font.GlyphFor(0x0300), nullptr);
  EXPECT_EQ(font.GlyphFor(0x263A), nullptr);
}

TEST(PsfFont, Version2Utf8TableIsRead) {
  // In glyph 2's entry FEh starts a sequence, so the e after it must not be found alone. The
  // literal is split there because a hex escape would otherwise take the letter e as another
  // digit.
  const auto bytes = Psf2(4, 8, 16,
                          {"A", "\xC3\xA8",
                           "\xE2\x96\x92\xFE"
                           "e\xCC\x80",
                           "\xF0\x9F\x98\x80"});
  PsfFont font;
  std::string why;
  ASSERT_TRUE(font.Parse(bytes.data(), bytes.size(), &why)) << why;
  EXPECT_EQ(font.glyph_count(), 4);
  EXPECT_EQ(font.GlyphFor('A')[0], 0x80);
  EXPECT_EQ(font.GlyphFor(0x00E8)[0], 0x81);
  EXPECT_EQ(font.GlyphFor(0x2592)[0], 0x82);
  EXPECT_EQ(font.GlyphFor(0x1F600)[0], 0x83);
  EXPECT_EQ(font.GlyphFor('e'), nullptr);
}

TEST(PsfFont, RejectsWhatIsNotAnEightWideFontWithATable) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto truncated = Psf1(16, {{0x41}});
  // Takes away glyph 255's terminator and half of glyph 254's.
  truncated.resize(truncated.size() - 3);
  auto cut_glyphs = Psf1(16, {});
  // Leaves the 4 header bytes and 96 bytes of bitmap, which is 6 glyphs of the 256 promised.
  cut_glyphs.resize(100);
  const Case cases[] = {
      {"no magic", {1, 2, 3, 4, 5, 6}},
      {"empty", {}},
      {"version 1 without a table", Psf1(16, {}, false)},
      {"version 1 with its table cut short", truncated},
      {"version 1 with its glyphs cut short", cut_glyphs},
      {"version 2 nine pixels wide", Psf2(2, 9, 16, {"A", "B"})},
      {"version 2 with malformed UTF-8", Psf2(2, 8, 16, {"\xC3", "B"})},
  };
  for (const Case& c : cases) {
    PsfFont font;
    std::string why;
    EXPECT_FALSE(font.Parse(c.bytes.data(), c.bytes.size(), &why)) << c.what;
    // A refusal must also give its reason.
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

}  // namespace
