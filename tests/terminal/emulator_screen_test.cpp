// The screenshot reader on pictures drawn here, cell by cell, as an
// emulator would draw a frame: it finds the cells behind any padding, and
// it reports each kind of fault the emulator tests look for.
#include "emulator_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/vga_palette.h"
#include "support/runs.h"

namespace {

constexpr int kPadLeft = 3;
constexpr int kPadTop = 5;
constexpr int kCellW = 8;
constexpr int kCellH = 16;
constexpr uint32_t kPadding = 0x101010;
constexpr uint32_t kShadeTint = 0x8080C0;

uint32_t ColourOf(int pc) { return kVgaPalette[pc & 15]; }

void Fill(support::Image& image, int x0, int y0, int w, int h, uint32_t rgb) {
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) image.Set(x, y, rgb);
  }
}

// The screen as an emulator with padding draws it: a blank as its
// background, a shade as one tint of its own, any other glyph as a stroke
// in its foreground on the background.
support::Image Draw(const vc::Screen& screen) {
  support::Image image;
  image.width = kPadLeft + 80 * kCellW + 4;
  image.height = kPadTop + 25 * kCellH + 2;
  image.rgb.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
  Fill(image, 0, 0, image.width, image.height, kPadding);
  for (int i = 0; i < 2000; ++i) {
    const int x = kPadLeft + (i % 80) * kCellW, y = kPadTop + (i / 80) * kCellH;
    const uint8_t ch = static_cast<uint8_t>(screen[i]);
    const int fg = (screen[i] >> 8) & 15, bg = (screen[i] >> 12) & 15;
    if (ch >= 0xB0 && ch <= 0xB2) {
      Fill(image, x, y, kCellW, kCellH, kShadeTint);
      continue;
    }
    Fill(image, x, y, kCellW, kCellH, ColourOf(bg));
    if (ch != 0x20 && ch != 0x00) Fill(image, x + 3, y + 4, 2, 8, ColourOf(fg));
  }
  return image;
}

void PaintCell(support::Image& image, int cx, int cy, uint32_t rgb) {
  Fill(image, kPadLeft + cx * kCellW, kPadTop + cy * kCellH, kCellW, kCellH, rgb);
}

TEST(EmulatorScreen, FindsTheCellsBehindThePadding) {
  const support::Image image = Draw(runs::FrameWithPointer(1, 40, 12));
  const std::optional<emulator::Grid> grid = emulator::FindGrid(image);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->left, kPadLeft);
  EXPECT_EQ(grid->top, kPadTop);
  EXPECT_EQ(grid->width, kCellW);
  EXPECT_EQ(grid->height, kCellH);
  // A picture that is all one colour shows no frame.
  support::Image blank = image;
  Fill(blank, 0, 0, blank.width, blank.height, 0x0000AA);
  EXPECT_FALSE(emulator::FindGrid(blank));
}

TEST(EmulatorScreen, ReportsEachKindOfFault) {
  // The first page lit at its first entry (a cyan highlight, a red cell on
  // a letter), with the logo's shades above.
  const vc::Screen frame = oracle::Expected(kBuiltInIssue, 1, 20, 23, 20, 23);
  const emulator::Grid grid{kPadLeft, kPadTop, kCellW, kCellH};
  const support::Image good = Draw(frame);
  ASSERT_EQ(emulator::Compare(good, grid, frame), "");

  const struct {
    const char* name;
    void (*spoil)(support::Image&);
    const char* fault;
  } cases[] = {
      {"a body blank left in the default colour", [](support::Image& i) { PaintCell(i, 60, 5, 0x000000); },
       "cell (60,5)"},
      {"a glyph not drawn", [](support::Image& i) { PaintCell(i, 17, 23, ColourOf(3)); },
       "the glyph is missing"},
      {"a letter on the wrong background",
       [](support::Image& i) {
         PaintCell(i, 6, 16, 0x000000);
         Fill(i, kPadLeft + 6 * kCellW + 3, kPadTop + 16 * kCellH + 4, 2, 8, 0xFFFFFF);
       },
       "a glyph on #000000"},
      {"ink in a blank",
       [](support::Image& i) {
         Fill(i, kPadLeft + 70 * kCellW + 2, kPadTop + 3 * kCellH + 2, 1, 1, 0xFFFFFF);
       },
       "a blank holds ink"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    support::Image spoilt = good;
    c.spoil(spoilt);
    EXPECT_NE(emulator::Compare(spoilt, grid, frame).find(c.fault), std::string::npos)
        << emulator::Compare(spoilt, grid, frame);
  }

  // The highlight drawn in the body's colour: two backgrounds, one colour.
  vc::Screen unlit = frame;
  for (uint16_t& cell : unlit) {
    if ((cell >> 12) == 3) cell = static_cast<uint16_t>((cell & 0x0FFF) | 0x1000);
  }
  EXPECT_NE(emulator::Compare(Draw(unlit), grid, frame).find("both show as"), std::string::npos);
  // The cell left out is not compared.
  support::Image cursor = good;
  PaintCell(cursor, 0, 2, 0xFFFFFF);
  EXPECT_NE(emulator::Compare(cursor, grid, frame), "");
  EXPECT_EQ(emulator::Compare(cursor, grid, frame, 0, 2), "");
}

}  // namespace
