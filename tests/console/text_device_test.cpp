// The text device's cursor, wrap and scroll rules over the cell store.
#include "console/text_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/cell_store.h"

namespace {

// Writes through the text device and checks the cells and the cursor it leaves on an 80 by 25
// screen. Each test starts from a screen of '.' in kB with the cursor at column 1, row 1, and
// writes in kA, so both halves of a cell tell whether it was touched. Cells, cursor and
// CurrentAttr are shared state, which is why the tests that write case after case call SetUp again
// for each one. Cursor columns and rows count from 1, those of PutCell and GetCellChar from 0.
constexpr uint8_t kA = 0x1F;
// Bit 7 is clear, so attaching with this attribute, which drops that bit, leaves it as it is.
constexpr uint8_t kB = 0x70;

class TextDeviceTest : public ::testing::Test {
 protected:
  // The cells are filled directly, without the device. Attaching sets CurrentAttr from its last
  // argument, so kA has to be assigned after it.
  void SetUp() override {
    for (int i = 0; i < kCellCount; ++i) StoreCell(i, MakeCell('.', kB));
    TextDeviceAttach(1, 1, kB);
    CurrentAttr = kA;
  }
  // Turns a 1-based position into the store's row-by-row index: column 80, row 25 is 24 * 80 + 79
  // = 1999.
  static uint16_t At(int col, int row) { return LoadCell((row - 1) * 80 + (col - 1)); }
  static std::string Run(char ch, int n) { return std::string(static_cast<size_t>(n), ch); }
  // The length travels in 8 bits, so a string may hold at most 255 characters. It is passed
  // explicitly, which lets a text contain '\0'.
  static void Write(const std::string& s) { WriteText(Text{s.data(), static_cast<uint8_t>(s.size())}); }
};

struct WrapCase {
  const char* name;
  int col, row, count;  // write count 'x' from (col, row)
  int want_col, want_row;
  bool scrolled;
};

// The cursor wraps as soon as column 80 is filled, not when the next character arrives. From
// column 66 of row 25, 14 characters end in column 79 and leave the cursor on 80; the 15th fills
// the corner and scrolls at once.
TEST_F(TextDeviceTest, WrapAndScrollFollowTheLastColumnAtOnce) {
  const WrapCase cases[] = {
      {"a full row 1", 1, 1, 80, 1, 2, false},
      {"one character at the last cell", 80, 25, 1, 1, 25, true},
      {"87 characters from row 24", 1, 24, 87, 8, 25, false},
      {"14 characters ending in column 79", 66, 25, 14, 80, 25, false},
      {"the last cell filled from column 66", 66, 25, 15, 1, 25, true},
  };
  for (const WrapCase& c : cases) {
    SetUp();
    StoreCell(11 * 80 + 39, MakeCell('#', kB));  // a scroll moves it from row 12 to 11
    MoveCursor(static_cast<uint8_t>(c.col), static_cast<uint8_t>(c.row));
    Write(Run('x', c.count));
    EXPECT_EQ(CursorCol(), c.want_col) << c.name;
    EXPECT_EQ(CursorRow(), c.want_row) << c.name;
    // Looking at both rows tells one scroll from none and from two: a second scroll would carry
    // the mark on to row 10.
    EXPECT_EQ(CellChar(At(40, 11)) == '#', c.scrolled) << c.name;
    EXPECT_EQ(CellChar(At(40, 12)) == '#', !c.scrolled) << c.name;
  }
}

// A line feed or carriage return inside a text ends the run before it and
// acts; every other byte, control codes included, is a character.
TEST_F(TextDeviceTest, LineFeedAndCarriageReturnActInsideAText) {
  // A line feed keeps the column and a carriage return keeps the row. In "abc\nd" from column 79
  // of row 2, c wraps to column 1 of row 3, the cursor moves on to column 2, and the line feed
  // drops it to row 4, where d lands.
  const struct {
    const char* name;
    int col, row;
    std::string text;
    struct Cell {
      int col, row;
      char ch;
    } cells[6];
    int want_col, want_row;
  } cases[] = {
      // clang-format off
      {"carriage return", 5, 3, "ab\rcd", {{5, 3, 'a'}, {6, 3, 'b'}, {1, 3, 'c'}, {2, 3, 'd'}}, 3, 3},
      {"line feed", 5, 3, "ab\ncd", {{5, 3, 'a'}, {6, 3, 'b'}, {7, 4, 'c'}, {8, 4, 'd'}}, 9, 4},
      {"line feed after a wrap", 79, 2, "abc\nd", {{79, 2, 'a'}, {80, 2, 'b'}, {1, 3, 'c'}, {2, 4, 'd'}}, 3, 4},
      {"line feed on row 25 scrolls", 1, 25, "a\nb", {{1, 24, 'a'}, {2, 25, 'b'}, {1, 25, ' '}}, 3, 25},
      {"other control codes are characters", 1, 1, std::string("\0\t\v\f\x0E\x10", 6),
       {{1, 1, '\0'}, {2, 1, '\t'}, {3, 1, '\v'}, {4, 1, '\f'}, {5, 1, '\x0E'}, {6, 1, '\x10'}}, 7, 1},
      // clang-format on
  };
  for (const auto& c : cases) {
    SetUp();
    MoveCursor(static_cast<uint8_t>(c.col), static_cast<uint8_t>(c.row));
    Write(c.text);
    for (const auto& cell : c.cells) {
      // Cells not listed in a case are zero, and column 0 is not on the screen, so it marks the
      // end of the list.
      if (cell.col == 0) break;
      EXPECT_EQ(At(cell.col, cell.row), MakeCell(static_cast<uint8_t>(cell.ch), kA))
          << c.name << " at " << cell.col << "," << cell.row;
    }
    EXPECT_EQ(CursorCol(), c.want_col) << c.name;
    EXPECT_EQ(CursorRow(), c.want_row) << c.name;
  }
}

TEST_F(TextDeviceTest, ScrollMovesRowsUpAndBlanksRow25InCurrentAttr) {
  MoveCursor(80, 25);
  Write("Z");
  // Filling the corner scrolls at once, so the Z is already one row higher when it is looked at.
  EXPECT_EQ(At(80, 24), MakeCell('Z', kA));
  for (int col = 1; col <= 80; ++col) ASSERT_EQ(At(col, 25), MakeCell(' ', kA)) << col;
  EXPECT_EQ(At(1, 1), MakeCell('.', kB));  // old row 2
}

TEST_F(TextDeviceTest, EightySevenCharactersFromRow24LandOnRows24And25) {
  MoveCursor(1, 24);
  Write(Run('y', 87));
  for (int col = 1; col <= 80; ++col) ASSERT_EQ(At(col, 24), MakeCell('y', kA));
  for (int col = 1; col <= 7; ++col) ASSERT_EQ(At(col, 25), MakeCell('y', kA));
  // The next cell keeps its old character and attribute: reaching row 25 neither blanks it nor
  // scrolls.
  EXPECT_EQ(At(8, 25), MakeCell('.', kB));
}

TEST_F(TextDeviceTest, ClearToEolBlanksFromTheCursorAndKeepsIt) {
  MoveCursor(66, 25);
  Write(Run('w', 14));
  // After 14 characters from column 66 the cursor is on column 80, so exactly one cell is cleared,
  // and doing so must not wrap or scroll.
  ClearToEol();
  EXPECT_EQ(At(79, 25), MakeCell('w', kA));
  EXPECT_EQ(At(80, 25), MakeCell(' ', kA));
  EXPECT_EQ(CursorCol(), 80);
  EXPECT_EQ(CursorRow(), 25);
  MoveCursor(10, 3);
  CurrentAttr = kB;
  ClearToEol();
  EXPECT_EQ(At(9, 3), MakeCell('.', kB));
  EXPECT_EQ(At(10, 3), MakeCell(' ', kB));
  EXPECT_EQ(At(80, 3), MakeCell(' ', kB));
  // The clearing stops at the end of the row and does not run on into the next cells of the store.
  EXPECT_EQ(At(1, 4), MakeCell('.', kB));
}

TEST_F(TextDeviceTest, MoveCursorOffTheScreenIsIgnored) {
  MoveCursor(7, 9);
  // Each pair has one coordinate just off an edge and the other valid, so a move that applied the
  // valid half, or clamped the bad one, would show.
  const uint8_t off[][2] = {{0, 5}, {81, 5}, {1, 26}, {1, 0}};
  for (const auto& p : off) {
    MoveCursor(p[0], p[1]);
    EXPECT_EQ(CursorCol(), 7);
    EXPECT_EQ(CursorRow(), 9);
  }
}

TEST_F(TextDeviceTest, NumbersAreWrittenInDecimalWithoutPadding) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{49, "49"},
               {7, "7"},
               {-5, "-5"},
               {0, "0"},
               {2147483647, "2147483647"},
               {-2147483647 - 1, "-2147483648"}};
  // The lowest int32_t is among the values because it has no positive counterpart: negating it in
  // 32 bits overflows.
  for (const auto& c : cases) {
    SetUp();
    WriteText(c.value);
    const int n = static_cast<int>(std::strlen(c.text));
    for (int i = 0; i < n; ++i) EXPECT_EQ(CellChar(At(1 + i, 1)), c.text[i]) << c.text;
    // The '.' after the last digit is still there, so nothing was written behind the number.
    EXPECT_EQ(CellChar(At(1 + n, 1)), '.') << c.text;
    EXPECT_EQ(CursorCol(), 1 + n);
  }
}

TEST_F(TextDeviceTest, WriteLineEndsAtColumnOneOfTheNextRowAndScrollsOnRow25) {
  MoveCursor(5, 3);
  WriteLine(TextOf("ab"));
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(At(5, 3), MakeCell('a', kA));
  // The mark is in the top left cell, which a scroll pushes off the screen.
  StoreCell(0, MakeCell('#', kB));
  MoveCursor(1, 25);
  WriteLine(TextOf("cd"));
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_NE(CellChar(At(1, 1)), '#');
  EXPECT_EQ(At(1, 24), MakeCell('c', kA));
}

TEST_F(TextDeviceTest, ClearScreenBlanksEveryCellAndHomesTheCursor) {
  MoveCursor(40, 20);
  // This attribute is neither that of the old cells nor the one set up for writing, so the blanks
  // must take the one in force when the screen is cleared.
  CurrentAttr = 0x07;
  ClearScreen();
  for (int i = 0; i < kCellCount; ++i) ASSERT_EQ(LoadCell(i), MakeCell(' ', 0x07)) << i;
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(TextDeviceTest, CellAccessActsAtOnceWithoutMovingTheCursor) {
  MoveCursor(3, 4);
  // Counted from 0, this is the cell that At calls column 80, row 25. Writing it this way does not
  // scroll, unlike a character written at the cursor there.
  PutCell(79, 24, 0x4F, 0xB2);
  EXPECT_EQ(GetCellChar(79, 24), 0xB2);
  EXPECT_EQ(At(80, 25), MakeCell(0xB2, 0x4F));
  PutCell(0, 0, 0x3F, 'q');
  EXPECT_EQ(GetCellChar(0, 0), 'q');
  EXPECT_EQ(CursorCol(), 3);
  EXPECT_EQ(CursorRow(), 4);
}

TEST_F(TextDeviceTest, AttachTakesTheAttributeUnderTheCursorWithoutBlink) {
  TextDeviceAttach(10, 5, 0x9E);
  // Dropping bit 7 turns 0x9E into 0x1E; the other seven bits are kept.
  EXPECT_EQ(CurrentAttr, 0x1E);
  EXPECT_EQ(CursorCol(), 10);
  EXPECT_EQ(CursorRow(), 5);
}

}  // namespace
