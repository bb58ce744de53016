// One frame at a time: the body, the bars, the indicator and what long
// lines leave behind, drawn straight from a ViewerSession.
#include <gtest/gtest.h>

#include "console/cell_store.h"
#include "console/text_device.h"
#include "document/line_table.h"
#include "support/frame_oracle.h"
#include "viewer/indicator.h"
#include "viewer/viewer_session.h"

namespace {

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LineCount = 0;
    LoadIssue();
    vc::SetIdlePointer(40, 12);
  }
  void TearDown() override { ReleaseLines(); }

  vc::Screen Draw(int pos) {
    ViewerSession session;
    session.state() = ViewerState{static_cast<int16_t>(pos), 0, -1, -1, 0, 0};
    session.DrawFrame();
    vc::Screen s;
    for (int i = 0; i < kCellCount; ++i) s[i] = LoadCell(i);
    return s;
  }
};

TEST_F(FrameTest, EveryPositionOfTheIssueDrawsItsLinesBarsAndIndicator) {
  // Includes the top, the end, the 79-character lines that fill their rows
  // and the 86-character line 45 on rows 10 and 24 (tops 37 and 23).
  for (int pos = 1; pos <= 203; ++pos) {
    const vc::Screen want = oracle::Expected(kBuiltInIssue, pos, -1, -1, 40, 12);
    const vc::Screen got = Draw(pos);
    ASSERT_EQ(want, got) << "Pos " << pos << "\n" << oracle::Diff(want, got);
  }
}

TEST_F(FrameTest, LongLinesNeverSpillIntoTheNextRowOrTheFooter) {
  ASSERT_EQ(LineText(45).length, 86);  // the widest line of the layout
  for (int pos : {37, 23}) {           // line 45 on screen row 10, then row 24
    const vc::Screen got = Draw(pos);
    const int row = 45 - pos + 1;  // cell row showing line 45
    EXPECT_EQ(vc::CharAt(got, 0, row), ' ');
    for (int x = 1; x <= 79; ++x)
      ASSERT_EQ(vc::CharAt(got, x, row), static_cast<uint8_t>(LineText(45).chars[x - 1]));
    const std::string next = vc::RowText(got, row + 1);
    if (row + 1 == 24) {
      EXPECT_EQ(next.substr(0, 62), " Version 1.0 Use keys or mouse to scroll around. Code: Morvick");
    } else {
      const Text below = LineText(static_cast<int16_t>(45 + 1));
      for (int x = 1 + below.length; x < 80; ++x) ASSERT_EQ(vc::CharAt(got, x, row + 1), ' ') << x;
    }
  }
}

TEST_F(FrameTest, AFrameLeavesTheAttributeAtBarsAndTheCursorAfterTheIndicator) {
  const struct {
    int pos;
    int cursor_col;
  } cases[] = {{1, 80}, {2, 78}, {101, 79}, {203, 80}};
  for (const auto& c : cases) {
    Draw(c.pos);
    EXPECT_EQ(CurrentAttr, 0x70) << c.pos;
    EXPECT_EQ(CursorCol(), c.cursor_col) << c.pos;
    EXPECT_EQ(CursorRow(), 25) << c.pos;
  }
}

TEST_F(FrameTest, PositionsAboveLastTopReadTheEndThenPastTheEnd) {
  EXPECT_EQ(vc::RowText(Draw(204), 24).substr(72, 8), "The End ");
  EXPECT_EQ(vc::RowText(Draw(205), 24).substr(67, 13), "Past The End ");
  const vc::Screen past = Draw(205);
  for (int y = 14; y <= 23; ++y) EXPECT_EQ(vc::RowText(past, y), std::string(80, ' ')) << y;
}

TEST(Indicator, PercentOfTheIssueAndItsTexts) {
  const struct {
    int pos, last_top, percent;
    const char* text;  // the indicator's columns 63 to 80
  } cases[] = {
      {1, 203, 0, "   The Beginnning "},
      {2, 203, 1, "            1%    "},
      {3, 203, 1, "            1%    "},
      {100, 203, 49, "            49%   "},
      {101, 203, 50, "            50%   "},
      {102, 203, 50, "            50%   "},
      {201, 203, 99, "            99%   "},
      {202, 203, 100, "          The End "},
      {203, 203, 100, "          The End "},
      {204, 203, 100, "          The End "},
      {205, 203, 101, "     Past The End "},
      {1, 8, 13, "            13%   "},  // 12.5: half away from zero
      {-1, 8, -13, "            -13%  "},
      // Halves the double lands just below: 29 / 200 is 0.14499999999999999.
      {29, 200, 14, "            14%   "},
      {23, 40, 57, "            57%   "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComputePercent(static_cast<int16_t>(c.pos), static_cast<int16_t>(c.last_top)), c.percent)
        << c.pos << "/" << c.last_top;
    for (int i = 0; i < kCellCount; ++i) StoreCell(i, MakeCell('#', 0x70));
    CurrentAttr = 0x70;
    MoveCursor(63, 25);
    ClearToEol();
    WriteIndicator(c.percent);
    std::string row;
    for (int x = 62; x < 80; ++x) row += static_cast<char>(CellChar(LoadCell(24 * 80 + x)));
    EXPECT_EQ(row, c.text) << c.pos;
    EXPECT_EQ(CellChar(LoadCell(23 * 80 + 79)), '#') << "no scroll";
  }
}

// The floating-point rule as written: the division, then the product, in
// double precision; the truncation, then one more when the fraction is at
// least a half.
int32_t DoubleRule(int16_t pos, int16_t last_top) {
  const double product = static_cast<double>(pos) / static_cast<double>(last_top) * 100.0;
  int32_t whole = static_cast<int32_t>(product);
  const double fraction = product - whole;
  if (fraction >= 0.5) {
    ++whole;
  } else if (fraction <= -0.5) {
    --whole;
  }
  return whole;
}

// Every Pos a frame can show (1 to LastTop) of every document the line
// table can hold (13 lines up to its capacity).
TEST(Indicator, WholeNumbersGiveTheDoubleRuleForEveryShownPosition) {
  int mismatches = 0;
  for (int line_count = 13; line_count <= kLineTableCapacity; ++line_count) {
    const int16_t last_top = static_cast<int16_t>(line_count - 12);
    for (int16_t pos = 1; pos <= last_top; ++pos) {
      const int32_t want = DoubleRule(pos, last_top);
      const int32_t got = ComputePercent(pos, last_top);
      if (got != want && ++mismatches <= 10) {
        ADD_FAILURE() << pos << "/" << last_top << ": " << got << ", not " << want;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Beyond what the reader shows: every 16-bit Pos against last tops of
// either sign, small, large and at the ends of the range.
TEST(Indicator, WholeNumbersGiveTheDoubleRuleForAnySixteenBitValues) {
  int mismatches = 0;
  for (int16_t last_top : {1, 2, 3, 7, 8, 40, 200, 203, 4000, 32767, -1, -8, -200, -32767, -32768}) {
    for (int p = -32768; p <= 32767; ++p) {
      const int16_t pos = static_cast<int16_t>(p);
      const int32_t want = DoubleRule(pos, last_top);
      const int32_t got = ComputePercent(pos, last_top);
      if (got != want && ++mismatches <= 10) {
        ADD_FAILURE() << pos << "/" << last_top << ": " << got << ", not " << want;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
