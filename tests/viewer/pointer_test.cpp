// Everything the mouse does: the red cell, the hover highlight, the bars,
// the chapter glides with the heading flash, and the right button.
#include <gtest/gtest.h>

#include <vector>

#include "support/frame_oracle.h"
#include "support/runs.h"

namespace {

using runs::Cat;
using runs::Glide;
using vc::Key;
using vc::Script;

void ExpectFrame(const vc::Frame& f, int hover_col, int hover_row, int ptr_col, int ptr_row) {
  const vc::Screen want = oracle::Expected(kBuiltInIssue, f.pos, hover_col, hover_row, ptr_col, ptr_row);
  ASSERT_EQ(want, f.cells) << "frame at Pos " << f.pos << "\n" << oracle::Diff(want, f.cells);
}

// Goes to the contents view (22) with a right click from the first view.
Script& ToContents(Script& s) { return s.At(100).RightDown().At(101).RightUp(); }

TEST(Pointer, RightButtonGlidesToTheContents) {
  Script from_top;
  ToContents(from_top).At(1000).Tap(Key::Esc);
  Script from_end;
  from_end.At(100)
      .KeyDown(Key::End)
      .At(120)
      .KeyUp(Key::End)
      .At(2000)
      .RightDown()
      .At(2001)
      .RightUp()
      .At(3000)
      .Tap(Key::Esc);
  Script held_at_contents;  // held at 22 with the pointer still: nothing more
  held_at_contents.At(100).RightDown().At(2000).RightUp().At(2100).Tap(Key::Esc);
  Script page_up_at_top;  // PgUp makes Pos -1 first; the glide starts there
  page_up_at_top.At(100)
      .KeyDown(Key::PageUp)
      .RightDown()
      .At(101)
      .KeyUp(Key::PageUp)
      .RightUp()
      .At(1000)
      .Tap(Key::Esc);

  const struct {
    const char* name;
    Script script;
    std::vector<int> positions;
  } cases[] = {
      {"from the first view", from_top, Cat({{1, 1}, Glide(1, 22, 5), {22}})},
      {"from 203 in 37 frames", from_end, Cat({{1, 1}, Glide(1, 203, 5), {203}, Glide(203, 22, 5), {22}})},
      {"held at the contents", held_at_contents, Cat({{1, 1}, Glide(1, 22, 5), {22}})},
      {"PgUp at the top with the right button", page_up_at_top, {1, 1, 4, 9, 14, 19, 22, 22}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const vc::RunResult r = vc::Run(c.script);
    runs::ExpectCleanEnd(r);
    EXPECT_EQ(vc::Positions(r), c.positions);
  }
  EXPECT_EQ(Glide(203, 22, 5).size(), 37u);
}

TEST(Pointer, RightButtonWithDownHeldDrawsOneFramePerRefreshAt22) {
  Script s;
  ToContents(s)
      .At(1000)
      .RightDown()
      .KeyDown(Key::Down)
      .At(1000 + 10 * runs::kTickMs)
      .KeyUp(Key::Down)
      .RightUp()
      .At(2000)
      .Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  const std::vector<int> pos = vc::Positions(r);
  ASSERT_GE(pos.size(), 18u);
  for (size_t i = 8; i < pos.size(); ++i) EXPECT_EQ(pos[i], 22) << i;
  EXPECT_EQ(pos.size(), 8u + 10u);  // ten refreshes held, one frame each
}

TEST(Pointer, HoverLightsTheEntryUnderThePointerInTheContentsView) {
  const struct {
    int col, row;
    bool lit;
  } cases[] = {
      {17, 2, true},  {28, 2, true},  {16, 2, false}, {29, 2, false},  // entry 1
      {17, 4, true},  {22, 4, true},  {23, 4, false},                  // entry 3's trailing blank
      {42, 7, true},  {43, 7, false},                                  // entry 6
      {30, 1, false}, {20, 8, false},
  };
  for (const auto& c : cases) {
    Script s;
    ToContents(s)
        .At(1000)
        .PointerTo(static_cast<uint8_t>(c.col), static_cast<uint8_t>(c.row))
        .At(1100)
        .Tap(Key::Esc);
    const vc::RunResult r = vc::Run(s);
    runs::ExpectCleanEnd(r);
    ASSERT_EQ(r.frames.back().pos, 22);
    ASSERT_NO_FATAL_FAILURE(ExpectFrame(r.frames.back(), c.col, c.row, c.col, c.row));
    EXPECT_EQ(vc::AttrAt(r.frames.back().cells, c.col, c.row), 0x4F);
    if (c.lit) {
      EXPECT_EQ(vc::AttrAt(r.frames.back().cells, 17, c.row), c.col == 17 ? 0x4F : 0x3F);
    }
  }
}

TEST(Pointer, TheFirstFrameShowsNoHighlightAndTheSecondFollowsAtOnce) {
  Script s;
  s.At(0).PointerTo(20, 23).At(500).Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  ASSERT_EQ(vc::Positions(r), (std::vector<int>{1, 1}));
  ASSERT_NO_FATAL_FAILURE(ExpectFrame(r.frames[0], -1, -1, 20, 23));
  ASSERT_NO_FATAL_FAILURE(ExpectFrame(r.frames[1], 20, 23, 20, 23));
  EXPECT_EQ(vc::AttrAt(r.frames[1].cells, 17, 23), 0x3F);
  EXPECT_EQ(r.frames[1].at_us - r.frames[0].at_us, 14286u);
}

TEST(Pointer, ContentsJumpFromTheFirstViewGlidesFlashesAndPauses) {
  Script s;
  s.At(100).Click(20, 23).At(2000).Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  // The pass that reads the click glides at once: eight frames to 32.
  EXPECT_EQ(vc::Positions(r), Cat({{1, 1}, {5, 9, 13, 17, 21, 25, 29, 32}, {32}}));
  // The glide's frames test the hover at the clicked cell against each Pos.
  for (size_t i = 2; i < r.frames.size(); ++i) ExpectFrame(r.frames[i], 20, 23, 20, 23);
  ASSERT_EQ(r.pauses.size(), 1u);
  EXPECT_EQ(r.pauses[0].ms, 300);
  vc::Screen flashed = r.frames[9].cells;
  for (int x = 1; x <= 78; ++x) oracle::Recolour(flashed, x, 2, 0x3F);
  EXPECT_EQ(r.pauses[0].cells, flashed) << oracle::Diff(flashed, r.pauses[0].cells);
  EXPECT_EQ(vc::AttrAt(r.pauses[0].cells, 0, 2), 0x1F);
  EXPECT_EQ(vc::AttrAt(r.pauses[0].cells, 79, 2), 0x1F);
  // The frame after the pause comes with the next refresh and repaints the
  // heading's row.
  const uint64_t after_pause = r.frames[10].at_us - (r.pauses[0].at_us + 300000u);
  EXPECT_LE(after_pause, 14286u);
  EXPECT_EQ(vc::AttrAt(r.frames[10].cells, 5, 2), 0x1F);
}

TEST(Pointer, EntrySixFromTheContentsGlidesIn45Frames) {
  Script s;
  ToContents(s).At(1000).Click(20, 7).At(3000).Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  const std::vector<int> glide = Glide(22, 201, 4);
  EXPECT_EQ(glide.size(), 45u);
  EXPECT_EQ(vc::Positions(r), Cat({{1, 1}, Glide(1, 22, 5), {22}, glide, {201}}));
  ASSERT_EQ(r.pauses.size(), 1u);
  EXPECT_EQ(vc::RowText(r.pauses[0].cells, 24).substr(74, 3), "99%");
  EXPECT_EQ(vc::AttrAt(r.pauses[0].cells, 1, 2), 0x3F);
  EXPECT_EQ(vc::AttrAt(r.pauses[0].cells, 78, 2), 0x3F);
}

TEST(Pointer, BothButtonsOnAnEntryGlideToTheChapterThenBackInOnePass) {
  Script s;
  s.At(100).PointerTo(20, 23).LeftDown().RightDown().At(101).LeftUp().At(1500).RightUp().At(2000).Tap(
      Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  EXPECT_EQ(vc::Positions(r), Cat({{1, 1}, Glide(1, 32, 4), Glide(32, 22, 5), {22}}));
  EXPECT_EQ(r.pauses.size(), 1u);
}

TEST(Pointer, BarsScrollByALineAndCoverTheHoverOnTheirRows) {
  Script s;
  // From the contents view PgDn twice gives 24; the header row then holds
  // entry 1's line under the bar: a click there scrolls, it does not jump.
  ToContents(s)
      .At(1000)
      .Tap(Key::PageDown)
      .At(1100)
      .PointerTo(20, 0)
      .At(1200)
      .Click(20, 0)
      .At(1300)
      .Click(20, 24)
      .At(1400)
      .Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  EXPECT_EQ(vc::Positions(r), Cat({{1, 1}, Glide(1, 22, 5), {22, 24, 24, 23, 24}}));
  const vc::Frame& on_header = r.frames[9];
  ASSERT_NO_FATAL_FAILURE(ExpectFrame(on_header, 20, 0, 20, 0));
  EXPECT_EQ(vc::CharAt(on_header.cells, 20, 0), vc::CharAt(oracle::Frame(kBuiltInIssue, 24), 20, 0));
  EXPECT_EQ(r.pauses.size(), 0u);
}

TEST(Pointer, BarClicksClampAtBothEnds) {
  Script s;
  s.At(100).Click(5, 0).At(200).KeyDown(Key::End).At(220).KeyUp(Key::End).At(2000).Click(5, 24).At(2100).Tap(
      Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  // The move to (5, 0) draws a frame; the clicks at the ends move nothing.
  EXPECT_EQ(vc::Positions(r), Cat({{1, 1, 1}, Glide(1, 203, 5), {203, 203}}));
}

// The wheel, which the PC's mouse did not have: each notch scrolls a line
// as a click on a bar does, one per pass, so a frame per refresh.
TEST(Pointer, WheelNotchesScrollALineEachAsABarClickDoes) {
  struct Case {
    const char* what;
    Script script;
    std::vector<int> positions;
  };
  Case cases[] = {
      {"three notches down", Script().At(100).Wheel(3).At(1000).Tap(Key::Esc), {1, 1, 2, 3, 4}},
      {"down, then up: one line each",
       Script().At(100).Wheel(1).At(200).Wheel(-1).At(1000).Tap(Key::Esc),
       {1, 1, 2, 1}},
      {"up at the start moves nothing", Script().At(100).Wheel(-2).At(1000).Tap(Key::Esc), {1, 1}},
      {"a spun wheel scrolls on for at most 16 lines", Script().At(100).Wheel(100).At(2000).Tap(Key::Esc),
       Cat({{1, 1}, Glide(1, 17, 1)})},
      {"a turn back cancels what is left, then scrolls its own way",
       Script().At(100).Wheel(9).At(1000).Wheel(5).Wheel(-2).At(2000).Tap(Key::Esc),
       Cat({{1, 1}, Glide(1, 10, 1), {9, 8}})},
      {"down at the end moves nothing",
       Script().At(100).KeyDown(Key::End).At(120).KeyUp(Key::End).At(2000).Wheel(3).At(3000).Tap(Key::Esc),
       Cat({{1, 1}, Glide(1, 203, 5), {203}})},
      {"a key held acts first, the notches after it",
       Script().At(100).KeyDown(Key::Down).Wheel(2).At(101).KeyUp(Key::Down).At(1000).Tap(Key::Esc),
       {1, 1, 2, 3, 4}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const vc::RunResult r = vc::Run(c.script);
    runs::ExpectCleanEnd(r);
    EXPECT_EQ(vc::Positions(r), c.positions);
  }
}

TEST(Pointer, AMovementKeyHeldKeepsTheLeftButtonFromActing) {
  Script s;
  s.At(100)
      .PointerTo(20, 23)
      .LeftDown()
      .KeyDown(Key::Down)
      .At(101)
      .KeyUp(Key::Down)
      .At(150)
      .LeftUp()
      .At(2000)
      .Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  // Down acts; once it is released the button still held finds entry 2
  // under the pointer at Pos 2 and glides to its chapter.
  EXPECT_EQ(vc::Positions(r), Cat({{1, 1, 2}, Glide(2, 48, 4), {48}}));
}

TEST(Pointer, TheRedCellFollowsTheMouseDuringAGlideWhileTheHoverKeepsItsCell) {
  Script s;
  s.At(100).PointerTo(20, 2).At(200).KeyDown(Key::End).At(220).KeyUp(Key::End);
  for (int k = 0; k < 30; ++k)
    s.At(230 + k * 17).PointerTo(static_cast<uint8_t>(k % 80), static_cast<uint8_t>(k % 25));
  s.At(3000).PointerTo(1, 1).At(3100).Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  const auto& events = s.events();
  // Frames 3 to 43 are the glide's, each after the pointer moved.
  ASSERT_GE(r.frames.size(), 44u);
  for (size_t i = 3; i < 44; ++i) {
    const vc::Frame& f = r.frames[i];
    int col = 40, row = 12;
    for (const vc::Event& e : events) {
      if (e.kind == vc::Event::Kind::PointerTo && e.at_us <= f.at_us) col = e.a, row = e.b;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectFrame(f, 20, 2, col, row));
  }
}

TEST(Pointer, TheRedCellOnABarShowsTheBarsCharacter) {
  Script s;
  s.At(100).PointerTo(3, 0).At(200).PointerTo(79, 24).At(300).Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  ASSERT_EQ(r.frames.size(), 4u);
  EXPECT_EQ(r.frames[2].cells[3], 0x4F00 | 'i');  // " Quillmor": its 'i'
  EXPECT_EQ(r.frames[3].cells[24 * 80 + 79], 0x4F20);
}

}  // namespace

namespace {

TEST(Pointer, TheFooterCoversAHoverOnItsRow) {
  // In the first view line 24 (entry 2) lies under the footer, on row 24.
  vc::Script s;
  s.At(100).PointerTo(20, 24).At(200).Tap(vc::Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  ASSERT_EQ(r.frames.size(), 3u);
  EXPECT_EQ(r.frames[2].cells, runs::FrameWithPointer(1, 20, 24));
  EXPECT_EQ(vc::AttrAt(r.frames[2].cells, 17, 24), 0x70);
}

}  // namespace

namespace {

TEST(Pointer, ClicksBesideAnEntrysZoneDoNothing) {
  const int cells[][2] = {{16, 2}, {29, 2}, {23, 4}, {43, 7}, {0, 2}};
  for (const auto& cell : cells) {
    vc::Script s;
    s.At(100).RightDown().At(101).RightUp();  // the contents view
    s.At(1000).Click(static_cast<uint8_t>(cell[0]), static_cast<uint8_t>(cell[1])).At(2000).Tap(vc::Key::Esc);
    const vc::RunResult r = vc::Run(s);
    runs::ExpectCleanEnd(r);
    EXPECT_EQ(vc::Positions(r), runs::Cat({{1, 1}, runs::Glide(1, 22, 5), {22, 22}}))
        << cell[0] << "," << cell[1];
    EXPECT_TRUE(r.pauses.empty());
  }
}

}  // namespace
