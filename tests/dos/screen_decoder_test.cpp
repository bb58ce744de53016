// The screenshot decoder on pictures drawn with a made-up font: what it
// learns from the chart, how it reads cells back, and where it refuses.
#include "tests/dos/screen_decoder.h"

#include <gtest/gtest.h>

#include "document/issue_text.h"
#include "support/frame_oracle.h"
#include "tests/dos/glyph_chart_layout.h"

namespace dos_e2e {
namespace {

constexpr int kW = 8;
constexpr int kH = 16;

// A font in which the blanks (00h, 20h, FFh), the full block and the two
// complementary half blocks look as on the PC, and every other character
// has a pattern of its own.
std::array<std::vector<uint16_t>, 256> MadeUpFont() {
  std::array<std::vector<uint16_t>, 256> font;
  for (int ch = 0; ch < 256; ++ch) {
    std::vector<uint16_t> rows(kH, 0);
    if (ch != 0x00 && ch != 0x20 && ch != 0xFF) {
      for (int y = 2; y < 12; ++y) rows[y] = static_cast<uint16_t>((ch * 37 + y * 11 + (ch >> 3) * y) & 0xFF);
      rows[0] = static_cast<uint16_t>(ch);  // keeps every pattern distinct
      rows[1] = 0x81;
    }
    font[ch] = rows;
  }
  font[0xDB].assign(kH, 0xFF);
  for (int y = 0; y < kH; ++y) {
    font[0xDC][y] = y >= kH / 2 ? 0xFF : 0x00;  // lower half
    font[0xDF][y] = y < kH / 2 ? 0xFF : 0x00;   // upper half
  }
  return font;
}

std::array<uint32_t, 16> Palette() {
  return {0x000000, 0x0000A8, 0x00A800, 0x00A8A8, 0xA80000, 0xA800A8, 0xA85400, 0xA8A8A8,
          0x545454, 0x5454FC, 0x54FC54, 0x54FCFC, 0xFC5454, 0xFC54FC, 0xFCFC54, 0xFCFCFC};
}

vc::Screen ChartCells() {
  vc::Screen cells{};
  for (int ch = 0; ch < 256; ++ch) {
    cells[glyph_chart::GlyphRow(ch) * 80 + glyph_chart::GlyphCol(ch)] =
        static_cast<uint16_t>(ch | glyph_chart::kGlyphAttr << 8);
  }
  for (int c = 0; c < 16; ++c) {
    cells[glyph_chart::kPaletteRow * 80 + glyph_chart::PaletteCol(c)] =
        static_cast<uint16_t>(glyph_chart::kFullBlock | c << 8);
  }
  return cells;
}

Image Render(const vc::Screen& cells) { return RenderCells(cells, kW, kH, MadeUpFont(), Palette()); }

class ScreenDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(decoder_.Learn(Render(ChartCells()), &why)) << why;
  }
  ScreenDecoder decoder_;
};

TEST_F(ScreenDecoderTest, ReadsAReaderFrameBackCellForCell) {
  vc::Screen frame = oracle::Frame(kBuiltInIssue, 1);
  oracle::Recolour(frame, 40, 12, 0x4F);
  EXPECT_EQ(decoder_.Decode(Render(frame)), decoder_.Canonical(frame));
  EXPECT_EQ(decoder_.cell_width(), kW);
  EXPECT_EQ(decoder_.cell_height(), kH);
}

// Two cells, a and b, and what relates them.
struct CellPair {
  const char* what;
  uint16_t a;
  uint16_t b;
};

TEST_F(ScreenDecoderTest, CellsThatLookAlikeHaveOneCanonicalForm) {
  const CellPair cases[] = {
      {"blank and 00h", 0x1F20, 0x1F00},
      {"blank and FFh", 0x0720, 0x07FF},
      {"blank whatever the foreground", 0x1F20, 0x1420},
      {"full block and a blank in its colour", 0x07DB, 0x7720},
      {"lower half and upper half in swapped colours", 0x17DC, 0x71DF},
      {"blink bit and the background", 0x9F41, 0x1F41},
  };
  for (const CellPair& c : cases) {
    EXPECT_EQ(decoder_.Canonical(c.a), decoder_.Canonical(c.b)) << c.what;
    vc::Screen screen{};
    screen.fill(0x0720);
    screen[0] = c.a;
    EXPECT_EQ(decoder_.Decode(Render(screen))[0], decoder_.Canonical(c.b)) << c.what;
  }
}

TEST_F(ScreenDecoderTest, TellsDifferentCellsApart) {
  const CellPair cases[] = {
      {"another character", 0x1F41, 0x1F42},         {"another foreground", 0x1F41, 0x1E41},
      {"another background", 0x1F41, 0x3F41},        {"the pointer cell", 0x1F41, 0x4F41},
      {"a blank in another colour", 0x1F20, 0x7020},
  };
  for (const CellPair& c : cases) {
    vc::Screen screen{};
    screen.fill(0x0720);
    screen[123] = c.a;
    EXPECT_NE(decoder_.Decode(Render(screen))[123], decoder_.Canonical(c.b)) << c.what;
  }
}

TEST_F(ScreenDecoderTest, MarksACellOfThreeColoursOrAnUnknownColourUnreadable) {
  vc::Screen screen{};
  screen.fill(0x1F41);
  Image shot = Render(screen);
  shot.Set(3, 15, 0xA80000);                   // a third palette colour in cell (0, 0)
  shot.Set(kW * 5 + 1, kH * 2 + 1, 0x123456);  // no palette colour in cell (5, 2)
  const vc::Screen cells = decoder_.Decode(shot);
  EXPECT_EQ(cells[0], kUnreadable);
  EXPECT_EQ(cells[2 * 80 + 5], kUnreadable);
  EXPECT_EQ(cells[1], decoder_.Canonical(0x1F41));
}

// The background is one of colours 0 to 7 (bit 7 is blink): a half block
// in two bright colours is a look the screen cannot show, while with one
// dark colour it reads as the half block on that background.
TEST_F(ScreenDecoderTest, ALookOnlyABrightBackgroundCouldShowIsUnreadable) {
  const std::array<uint32_t, 16> palette = Palette();
  struct Case {
    int top;     // colour of the upper half
    int bottom;  // colour of the lower half
    uint16_t want;
  };
  const Case cases[] = {
      {0x0C, 0x0E, kUnreadable},
      {0x0C, 0x06, decoder_.Canonical(0x6CDF)},
      {0x04, 0x0E, decoder_.Canonical(0x4EDC)},
  };
  for (const Case& c : cases) {
    vc::Screen screen{};
    screen.fill(0x0720);
    Image shot = Render(screen);
    for (int y = 0; y < kH; ++y) {
      const uint32_t colour = palette[y < kH / 2 ? c.top : c.bottom];
      for (int x = 0; x < kW; ++x) shot.Set(x, y, colour);
    }
    EXPECT_EQ(decoder_.Decode(shot)[0], c.want) << c.top << " over " << c.bottom;
  }
  EXPECT_NE(decoder_.Canonical(0x6CDF), kUnreadable);
}

TEST(ScreenDecoderLearnTest, RefusesAPictureThatIsNotTheChart) {
  struct Case {
    const char* what;
    Image image;
  };
  vc::Screen blank{};
  blank.fill(0x0720);
  vc::Screen grey_palette = ChartCells();
  grey_palette[glyph_chart::kPaletteRow * 80 + glyph_chart::PaletteCol(9)] = 0x07DB;
  Image odd_size;
  odd_size.width = 100;
  odd_size.height = 50;
  odd_size.rgb.assign(100 * 50 * 3, 0);
  const Case cases[] = {
      {"a blank screen", Render(blank)},
      {"a colour repeated", Render(grey_palette)},
      {"not 80x25 cells", odd_size},
  };
  for (const Case& c : cases) {
    ScreenDecoder decoder;
    std::string why;
    EXPECT_FALSE(decoder.Learn(c.image, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

}  // namespace
}  // namespace dos_e2e
