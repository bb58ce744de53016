#include "screen_reader.h"

#include <gtest/gtest.h>

#include "app/virtual_run.h"
#include "console/vga/text_picture.h"
#include "support/frame_oracle.h"

namespace {

using window_e2e::Image;
using window_e2e::kUnreadable;
using window_e2e::ScreenReader;

// The window's picture of a screen at a scale, centred in a w x h shot.
Image Shot(const vc::Screen& screen, int scale, int w, int h) {
  std::vector<uint32_t> pixels(vga::kPictureWidth * vga::kPictureHeight);
  vga::DrawCells(screen.data(), pixels.data(), vga::kPictureWidth);
  Image image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 0)};
  const int ox = (w - vga::kPictureWidth * scale) / 2;
  const int oy = (h - vga::kPictureHeight * scale) / 2;
  for (int y = 0; y < vga::kPictureHeight * scale; ++y) {
    for (int x = 0; x < vga::kPictureWidth * scale; ++x) {
      const uint32_t p = pixels[(y / scale) * vga::kPictureWidth + x / scale];
      uint8_t* out = &image.rgb[(static_cast<size_t>(oy + y) * w + ox + x) * 3];
      out[0] = static_cast<uint8_t>(p >> 16);
      out[1] = static_cast<uint8_t>(p >> 8);
      out[2] = static_cast<uint8_t>(p);
    }
  }
  return image;
}

TEST(ScreenReader, ReadsFramesBackAtEveryScale) {
  const ScreenReader reader;
  const vc::RunResult r =
      vc::Run(vc::Script().At(100).PointerTo(20, 4).RightDown().At(500).Tap(vc::Key::Esc));
  const vc::Screen contents = r.frames.back().cells;
  const vc::Screen first = r.frames.front().cells;
  struct Case {
    const vc::Screen* screen;
    int scale, w, h;
  };
  const Case cases[] = {{&first, 1, 720, 400},
                        {&contents, 2, 1440, 800},
                        {&contents, 2, 1500, 900},
                        {&r.final_screen, 3, 2160, 1200}};
  for (const Case& c : cases) {
    EXPECT_EQ(reader.Read(Shot(*c.screen, c.scale, c.w, c.h)), reader.Canonical(*c.screen))
        << "scale " << c.scale << " in " << c.w << "x" << c.h;
  }
}

// Every character in every attribute, as the window draws it, reads back as
// its canonical form, and that form is a cell the screen can show that
// looks the same.
TEST(ScreenReader, EveryCellReadsBackAsItsCanonicalForm) {
  const ScreenReader reader;
  for (int first = 0; first < 0x10000; first += 2000) {
    vc::Screen screen;
    for (int i = 0; i < 2000; ++i) screen[i] = static_cast<uint16_t>(first + i);  // wraps past FFFFh
    const vc::Screen canonical = reader.Canonical(screen);
    ASSERT_EQ(reader.Read(Shot(screen, 1, 720, 400)), canonical) << "cells from " << first;
    for (int i = 0; i < 2000; ++i) {
      ASSERT_EQ(canonical[i] >> 15, 0) << "cell " << std::hex << screen[i] << " canonical with blink";
      ASSERT_EQ(reader.Canonical(canonical[i]), canonical[i]) << "cell " << std::hex << screen[i];
    }
    ASSERT_EQ(reader.Read(Shot(canonical, 1, 720, 400)), canonical) << "cells from " << first;
  }
}

TEST(ScreenReader, LookAlikeCellsShareOneCanonicalForm) {
  const ScreenReader reader;
  // Blanks: 00h, 20h and FFh in any foreground; a full block is a blank in
  // the block's colour as background.
  EXPECT_EQ(reader.Canonical(0x1F20), reader.Canonical(0x1700));
  EXPECT_EQ(reader.Canonical(0x1F20), reader.Canonical(0x10FF));
  EXPECT_EQ(reader.Canonical(0x01DB), reader.Canonical(0x1F20));
  // Different characters or colours stay apart.
  EXPECT_NE(reader.Canonical(0x1F41), reader.Canonical(0x1F42));
  EXPECT_NE(reader.Canonical(0x1F41), reader.Canonical(0x3F41));
  EXPECT_NE(reader.Canonical(0x1F41), reader.Canonical(0x1E41));
  EXPECT_NE(reader.Canonical(0x1FB0), reader.Canonical(0x1FB1));
}

TEST(ScreenReader, AForeignColourOrABlurredPixelMakesTheCellUnreadable) {
  const ScreenReader reader;
  const vc::RunResult r = vc::Run(vc::Script().At(100).Tap(vc::Key::Esc));
  Image shot = Shot(r.frames[0].cells, 2, 1440, 800);
  // Cell (3, 5): one picture pixel in a colour outside the palette.
  uint8_t* p = &shot.rgb[((5 * 16 + 2) * 2 * 1440 + (3 * 9 + 2) * 2) * 3];
  p[0] = 0x12;
  p[3] = 0x12;
  p[1440 * 3] = 0x12;
  p[1440 * 3 + 3] = 0x12;
  // Cell (10, 7): a scaled pixel whose four screen pixels differ.
  uint8_t* q = &shot.rgb[((7 * 16 + 4) * 2 * 1440 + (10 * 9 + 4) * 2) * 3];
  q[3] ^= 0xFF;
  const vc::Screen got = reader.Read(shot);
  EXPECT_EQ(got[5 * 80 + 3], kUnreadable);
  EXPECT_EQ(got[7 * 80 + 10], kUnreadable);
  vc::Screen want = reader.Canonical(r.frames[0].cells);
  want[5 * 80 + 3] = kUnreadable;
  want[7 * 80 + 10] = kUnreadable;
  EXPECT_EQ(got, want);
}

}  // namespace
