#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "console/cp437.h"
#include "console/vga/cp437_glyphs.h"
#include "console/vga/screen_picture.h"
#include "console/vga/text_cursor.h"
#include "console/vga/text_picture.h"
#include "console/vga/vga_glyphs.h"
#include "console/vga_palette.h"

namespace {

using vga::kCellHeight;
using vga::kCellWidth;
using vga::kPictureHeight;
using vga::kPictureWidth;

std::vector<uint32_t> Draw(const std::vector<uint16_t>& cells) {
  std::vector<uint32_t> pixels(kPictureWidth * kPictureHeight, 0);
  vga::DrawCells(cells.data(), pixels.data(), kPictureWidth);
  return pixels;
}

uint32_t At(const std::vector<uint32_t>& p, int col, int row, int x, int y) {
  return p[(row * kCellHeight + y) * kPictureWidth + col * kCellWidth + x] & 0xFFFFFF;
}

// The palette from the BIOS's rule rather than a copy of the table: each
// primary of colour i (bit 2 red, bit 1 green, bit 0 blue) gets DAC level
// 2Ah when its bit is set and 15h more when the intensity bit 3 is, except
// colour 6's green, 15h (brown); six DAC bits scale to eight as v * 255 / 63.
TEST(VgaPalette, IsTheVgaTextModeDefault) {
  for (int i = 0; i < 16; ++i) {
    const auto level = [i](int bit) { return ((i & bit) != 0 ? 0x2A : 0) + ((i & 8) != 0 ? 0x15 : 0); };
    const auto eight_bits = [](int v) { return static_cast<uint32_t>(v * 255 / 63); };
    const int green = i == 6 ? 0x15 : level(2);
    const uint32_t want = eight_bits(level(4)) << 16 | eight_bits(green) << 8 | eight_bits(level(1));
    EXPECT_EQ(kVgaPalette[i], want) << "colour " << i;
  }
}

// A canvas's image data holds the bytes R, G, B, A: the same picture with
// every pixel's red and blue exchanged.
TEST(TextPicture, TheCanvasFormatIsTheSamePictureInRgbaBytes) {
  std::vector<uint16_t> cells(kCellCount);
  for (int i = 0; i < kCellCount; ++i)
    cells[i] = MakeCell(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i));
  const std::vector<uint32_t> argb = Draw(cells);
  std::vector<uint32_t> rgba(argb.size());
  vga::DrawCells(cells.data(), rgba.data(), kPictureWidth, vga::kRgbaBytes);
  for (size_t i = 0; i < argb.size(); ++i) {
    uint8_t bytes[4];
    std::memcpy(bytes, &rgba[i], 4);  // memory order, as the canvas reads it
    const uint32_t p = argb[i];
    ASSERT_EQ((uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | bytes[2]), p & 0xFFFFFF) << "pixel " << i;
    ASSERT_EQ(bytes[3], 0xFF) << "pixel " << i;
  }
}

// Every pixel of a cell is its glyph's bit in the foreground or else the
// background; the ninth column repeats the eighth only for C0h to DFh.
TEST(TextPicture, EachCellIsItsGlyphInItsTwoColoursWithTheNinthColumnRule) {
  struct Case {
    uint8_t ch;
    uint8_t attr;
    bool ninth_repeats;
  };
  const Case cases[] = {
      {'A', 0x1F, false},  {0xC4, 0x70, true},  {0xDB, 0x4F, true},  {0xDF, 0x3F, true},
      {0xBF, 0x1F, false}, {0xE0, 0x07, false}, {0xB2, 0x1F, false}, {0xC0, 0x1F, true},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> cells(2000, 0x0720);
    cells[5 * 80 + 7] = static_cast<uint16_t>(c.ch | c.attr << 8);
    const auto pixels = Draw(cells);
    const uint32_t fg = kVgaPalette[c.attr & 0x0F];
    const uint32_t bg = kVgaPalette[(c.attr >> 4) & 0x07];
    for (int y = 0; y < kCellHeight; ++y) {
      const uint8_t bits = vga::kVgaGlyphs[c.ch][y];
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(At(pixels, 7, 5, x, y), (bits & (0x80 >> x)) ? fg : bg)
            << int(c.ch) << " " << x << "," << y;
      }
      const bool ninth_on = c.ninth_repeats && (bits & 1);
      EXPECT_EQ(At(pixels, 7, 5, 8, y), ninth_on ? fg : bg)
          << "ninth column of " << int(c.ch) << " line " << y;
      EXPECT_EQ(vga::NineColumnRow(c.ch, y) >> 1, bits);
      EXPECT_EQ(vga::NineColumnRow(c.ch, y) & 1, ninth_on ? 1 : 0);
    }
    // The neighbours are untouched blanks.
    EXPECT_EQ(At(pixels, 6, 5, 8, 0), 0u);
    EXPECT_EQ(At(pixels, 8, 5, 0, 0), 0u);
  }
}

TEST(TextPicture, BlinkBitLeavesTheDarkBackgroundAndShowsTheCharacter) {
  std::vector<uint16_t> cells(2000, 0x0720);
  cells[0] = static_cast<uint16_t>(0xDB | 0x9E << 8);  // full block, yellow on blue, blinking
  cells[1] = static_cast<uint16_t>(0x20 | 0xC0 << 8);  // blank, "light red" background = red, blinking
  const auto pixels = Draw(cells);
  EXPECT_EQ(At(pixels, 0, 0, 3, 3), kVgaPalette[0x0E]);
  EXPECT_EQ(At(pixels, 1, 0, 3, 3), kVgaPalette[0x04]);
}

TEST(TextCursor, ShapeRequestsBecomeScanLinesOfTheSixteenLineCell) {
  struct Case {
    uint8_t start, end;
    bool visible;
    int first, last;
  };
  // clang-format off
  const Case cases[] = {
      {0x06, 0x07, true, 13, 14},   // the BIOS's underline, emulated from the CGA's 8 lines
      {0x07, 0x07, true, 14, 14},
      {0x00, 0x07, true, 0, 15},    // a CGA block fills the cell
      {0x02, 0x05, true, 4, 11},
      {0x0D, 0x0E, true, 13, 14},   // VGA values stand as they are
      {0x00, 0x1F, true, 0, 15},    // clipped to the cell
      {0x21, 0x00, false, 0, 0},    // bit 5: hidden (the reader's request for the run)
      {0x26, 0x07, false, 0, 0},
      {0x0E, 0x0D, false, 0, 0},    // start below the end: nothing
  };
  // clang-format on
  for (const Case& c : cases) {
    const vga::CursorLines lines = vga::CursorLinesFor(c.start, c.end);
    EXPECT_EQ(lines.visible, c.visible) << int(c.start) << "," << int(c.end);
    if (!c.visible) continue;
    EXPECT_EQ(lines.first, c.first) << int(c.start) << "," << int(c.end);
    EXPECT_EQ(lines.last, c.last) << int(c.start) << "," << int(c.end);
  }
}

TEST(TextCursor, LightsItsLinesAcrossTheWholeCellInTheForeground) {
  std::vector<uint16_t> cells(2000, 0x0720);
  cells[2 * 80 + 0] = 0x1E41;  // 'A', yellow on blue
  auto pixels = Draw(cells);
  vga::DrawCursor(pixels.data(), kPictureWidth, 0, 2, vga::CursorLinesFor(0x06, 0x07), 0x1E);
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      const uint32_t glyph =
          (vga::NineColumnRow('A', y) & (0x100 >> x)) ? kVgaPalette[0x0E] : kVgaPalette[0x01];
      EXPECT_EQ(At(pixels, 0, 2, x, y), (y == 13 || y == 14) ? kVgaPalette[0x0E] : glyph) << x << "," << y;
    }
  }
  EXPECT_EQ(At(pixels, 1, 2, 0, 13), 0u) << "the next cell is untouched";
}

// The kept picture is redrawn exactly when the cells, the cursor's place or
// its shape changed, and then equals a fresh drawing of cells and cursor.
TEST(ScreenPicture, RedrawsOnlyOnAChangeAndThenShowsCellsAndCursor) {
  std::vector<uint32_t> pixels(kPictureWidth * kPictureHeight);
  vga::ScreenPicture picture(pixels.data(), vga::kArgbPixels);
  std::vector<uint16_t> cells(kCellCount, 0x1F20);
  cells[81] = 0x1E41;
  struct Step {
    const char* what;
    int cell;            // a cell to change first, or -1
    int col, row;        // the cursor's 1-based place
    uint8_t start, end;  // its shape
    bool redrawn;
  };
  const Step steps[] = {
      {"the first update", -1, 1, 1, 0x06, 0x07, true},  {"nothing changed", -1, 1, 1, 0x06, 0x07, false},
      {"a cell changed", 500, 1, 1, 0x06, 0x07, true},   {"the cursor moved", -1, 2, 2, 0x06, 0x07, true},
      {"the cursor hidden", -1, 2, 2, 0x21, 0x00, true}, {"moved while hidden", -1, 9, 9, 0x21, 0x00, false},
      {"shown again", -1, 9, 9, 0x06, 0x07, true},
  };
  for (const Step& s : steps) {
    if (s.cell >= 0) cells[s.cell] = 0x4F58;
    picture.MoveCursor(static_cast<uint8_t>(s.col), static_cast<uint8_t>(s.row));
    picture.SetCursorShape(s.start, s.end);
    EXPECT_EQ(picture.Update(cells.data()), s.redrawn) << s.what;
    std::vector<uint32_t> want(kPictureWidth * kPictureHeight);
    vga::DrawCells(cells.data(), want.data(), kPictureWidth);
    const int cell = (s.row - 1) * kScreenCols + (s.col - 1);
    vga::DrawCursor(want.data(), kPictureWidth, s.col - 1, s.row - 1, vga::CursorLinesFor(s.start, s.end),
                    CellAttr(cells[cell]));
    EXPECT_TRUE(pixels == want) << s.what;
  }
}

TEST(VgaGlyphs, TheIssuesCharactersHaveDistinctGlyphs) {
  // The logo's shades, and the issue's è, Æ and ¢, must each be drawn, and
  // not as one another or as a blank.
  const uint8_t used[] = {0xB0, 0xB1, 0xB2, 0x8A, 0x92, 0x9B, 'A', 'a'};
  std::set<std::vector<uint8_t>> shapes;
  const vga::Glyph box = vga::MissingGlyph();
  for (uint8_t ch : used) {
    std::vector<uint8_t> g(vga::kVgaGlyphs[ch], vga::kVgaGlyphs[ch] + 16);
    EXPECT_NE(g, std::vector<uint8_t>(16, 0)) << int(ch);
    EXPECT_NE(g, std::vector<uint8_t>(box.begin(), box.end())) << int(ch);
    shapes.insert(g);
  }
  EXPECT_EQ(shapes.size(), sizeof used);
  // The VGA's own dither patterns for the shades: 25%, 50% and 75% lit.
  const int want_bits[3] = {32, 64, 96};
  for (int i = 0; i < 3; ++i) {
    int lit = 0;
    for (int y = 0; y < 16; ++y) lit += __builtin_popcount(vga::kVgaGlyphs[0xB0 + i][y]);
    EXPECT_EQ(lit, want_bits[i]) << "shade " << std::hex << 0xB0 + i;
  }
  EXPECT_EQ(std::vector<uint8_t>(vga::kVgaGlyphs[0x20], vga::kVgaGlyphs[0x20] + 16),
            std::vector<uint8_t>(16, 0));
}

// Fonts made in memory: font f draws code point cp as 16 lines of byte
// value f * 16 + (cp & 15), so the test can tell where a glyph came from.
class FakeFonts {
 public:
  void Add(const std::vector<uint32_t>& cps) {
    std::vector<uint8_t> bytes = {0x36, 0x04, 0x03, 16};  // 512 glyphs with a table
    const int f = static_cast<int>(fonts_.size());
    for (int g = 0; g < 512; ++g) {
      const uint8_t v = g < static_cast<int>(cps.size()) ? static_cast<uint8_t>(f * 16 + (cps[g] & 15)) : 0;
      bytes.insert(bytes.end(), 16, v);
    }
    for (int g = 0; g < 512; ++g) {
      if (g < static_cast<int>(cps.size())) {
        bytes.push_back(static_cast<uint8_t>(cps[g]));
        bytes.push_back(static_cast<uint8_t>(cps[g] >> 8));
      }
      bytes.push_back(0xFF);
      bytes.push_back(0xFF);
    }
    auto font = std::make_unique<vga::PsfFont>();
    std::string why;
    EXPECT_TRUE(font->Parse(bytes.data(), bytes.size(), &why)) << why;
    fonts_.push_back(std::move(font));
  }
  std::vector<const vga::PsfFont*> order() const {
    std::vector<const vga::PsfFont*> out;
    for (const auto& f : fonts_) out.push_back(f.get());
    return out;
  }

 private:
  std::vector<std::unique_ptr<vga::PsfFont>> fonts_;
};

TEST(Cp437Glyphs, FirstFontFirstThenLaterFontsThenALookAlikeThenTheBox) {
  FakeFonts fonts;
  fonts.Add({'A', 0x00E8, 0x25B6});  // font 0: A, è, and the triangle for 10h
  fonts.Add({'A', 'B', 0x00E5});     // font 1: A again, B, å
  const vga::GlyphSet set = vga::BuildCp437Glyphs(fonts.order());
  struct Case {
    uint8_t byte;
    vga::GlyphOrigin origin;
    int font;
  };
  const Case cases[] = {
      {'A', vga::GlyphOrigin::kFont, 0},       {0x8A, vga::GlyphOrigin::kFont, 0},
      {'B', vga::GlyphOrigin::kFont, 1},       {0x86, vga::GlyphOrigin::kFont, 1},
      {0x10, vga::GlyphOrigin::kLookAlike, 0}, {'C', vga::GlyphOrigin::kMissing, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.origin[c.byte], c.origin) << int(c.byte);
    EXPECT_EQ(set.font[c.byte], c.font) << int(c.byte);
    if (c.font >= 0) {
      const uint32_t cp = c.origin == vga::GlyphOrigin::kLookAlike ? 0x25B6 : kCp437ToUnicode[c.byte];
      EXPECT_EQ(set.glyphs[c.byte][0], c.font * 16 + (cp & 15)) << int(c.byte);
    } else {
      EXPECT_EQ(set.glyphs[c.byte], vga::MissingGlyph());
    }
  }
}

// A picture that shows only the program's texts and one issue carries only
// their glyphs: printable ASCII and the issue's characters, whatever their
// UTF-8 form, the rest blank.
TEST(Cp437Glyphs, OnlyPrintableAsciiAndTheTextsCharactersKeepTheirGlyphs) {
  // è (8Ah), the light shade (B0h), the smiley (01h, one of the graphics),
  // a line end, a character that code page 437 lacks (U+20AC) and a
  // malformed byte.
  const std::array<bool, 256> kept = vga::BytesShown("\xC3\xA8\xE2\x96\x91\xE2\x98\xBA\n\xE2\x82\xAC\xFF");
  struct Case {
    uint8_t byte;
    bool kept;
  };
  const Case cases[] = {
      {' ', true},   {'!', true},   {'~', true},   {'A', true},   {0x8A, true},
      {0xB0, true},  {0x01, true},  {0x00, false}, {0x0A, false}, {0x1F, false},
      {0x7F, false}, {0x82, false}, {0x8B, false}, {0xB1, false}, {0xFF, false},
  };
  vga::GlyphSet set;
  for (auto& g : set.glyphs) g.fill(0x5A);
  vga::KeepGlyphs(kept, &set);
  for (const Case& c : cases) {
    EXPECT_EQ(kept[c.byte], c.kept) << std::hex << int(c.byte);
    EXPECT_EQ(set.glyphs[c.byte][0], c.kept ? 0x5A : 0) << std::hex << int(c.byte);
    EXPECT_EQ(set.glyphs[c.byte][15], c.kept ? 0x5A : 0) << std::hex << int(c.byte);
  }
}

}  // namespace
