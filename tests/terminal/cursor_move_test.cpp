// Cursor moves: each plan writes exactly the bytes it was costed at, takes
// the model terminal's cursor to the target, and where it writes cells
// again leaves them looking as they did.
#include "console/terminal/cursor_move.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "console/cp437.h"
#include "console/terminal/ansi_colour.h"
#include "vt_screen.h"

namespace {

using term::kNotKnown;
using Kind = term::MoveStep::Kind;

constexpr uint8_t kBody = 0x1F;

struct Case {
  const char* name;
  int from_x, from_y, x, y;
  int pen;
  const char* text;  // cells from column 10 of row y in the body's colours
  uint8_t odd_attr;  // when not 0, the attribute of column 11
  Kind vertical, horizontal;
};

// The model terminal showing `row` on row y (the rest blank), the pen set
// to `pen` and the cursor at (from_x, from_y); a coordinate not known puts
// it where the presenter may have left it (column 80, or mid-screen).
vt::Screen TerminalWith(const uint16_t* row, int y, const Case& c) {
  vt::Screen screen;
  std::string bytes = "\x1b[?7l";
  bytes += "\x1b[" + std::to_string(y + 1) + "H";
  for (int x = 0; x < kScreenCols; ++x) {
    const uint8_t attr = CellAttr(row[x]);
    bytes += "\x1b[" + std::to_string(term::ForegroundCode(AttrForeground(attr))) + ";" +
             std::to_string(term::BackgroundCode(AttrBackground(attr))) + "m";
    char utf8[3];
    bytes.append(utf8, static_cast<size_t>(Cp437ToUtf8(CellChar(row[x]), utf8)));
  }
  if (c.pen >= 0) {
    const uint8_t pen = static_cast<uint8_t>(c.pen);
    bytes += "\x1b[" + std::to_string(term::ForegroundCode(AttrForeground(pen))) + ";" +
             std::to_string(term::BackgroundCode(AttrBackground(pen))) + "m";
  } else {
    bytes += "\x1b[0m";
  }
  const int col = c.from_x == kNotKnown ? kScreenCols : c.from_x + 1;
  const int line = c.from_y == kNotKnown ? 13 : c.from_y + 1;
  bytes += "\x1b[" + std::to_string(line) + ";" + std::to_string(col) + "H";
  screen.Feed(bytes);
  return screen;
}

TEST(CursorMove, WritesWhatItCostsAndLandsOnTheTarget) {
  const Case cases[] = {
      {"already there", 7, 4, 7, 4, kBody, "", 0, Kind::kNone, Kind::kNone},
      {"from nowhere to the corner", kNotKnown, kNotKnown, 0, 0, kBody, "", 0, Kind::kNone, Kind::kPosition},
      {"from nowhere", kNotKnown, kNotKnown, 5, 10, kBody, "", 0, Kind::kNone, Kind::kPosition},
      {"far up and across", 70, 22, 3, 1, kBody, "", 0, Kind::kNone, Kind::kPosition},
      {"two rows down", 0, 3, 0, 5, kBody, "", 0, Kind::kLineFeeds, Kind::kNone},
      {"five rows down", 10, 3, 10, 8, kBody, "", 0, Kind::kDown, Kind::kNone},
      {"five rows up", 10, 8, 10, 3, kBody, "", 0, Kind::kUp, Kind::kNone},
      {"start of the next row", 50, 4, 0, 5, kBody, "", 0, Kind::kLineFeeds, Kind::kReturn},
      {"column 2 after column 80", kNotKnown, 4, 1, 4, kBody, "", 0, Kind::kNone, Kind::kReturn},
      {"far right", 10, 4, 30, 4, kNotKnown, "", 0, Kind::kNone, Kind::kForward},
      {"over two letters in the pen", 10, 4, 12, 4, kBody, "ab", 0, Kind::kNone, Kind::kRewrite},
      {"over a two-byte character", 10, 4, 11, 4, kBody, "\x82", 0, Kind::kNone, Kind::kRewrite},
      {"over wide characters, dearer than CUF", 10, 4, 12, 4, kBody, "\xB0\x82", 0, Kind::kNone,
       Kind::kForward},
      {"over a letter in other colours", 10, 4, 12, 4, kBody, "ab", 0x1E, Kind::kNone, Kind::kForward},
      {"over a blank of another foreground", 10, 4, 12, 4, kBody, "a ", 0x1E, Kind::kNone, Kind::kRewrite},
      {"with no pen set", 10, 4, 12, 4, -2, "ab", 0, Kind::kNone, Kind::kForward},
      {"a row down: no rewrite", 10, 3, 12, 4, kBody, "ab", 0, Kind::kLineFeeds, Kind::kForward},
      {"two back", 10, 4, 8, 4, kBody, "", 0, Kind::kNone, Kind::kBackspaces},
      {"ten back", 40, 4, 30, 4, kBody, "", 0, Kind::kNone, Kind::kBack},
  };
  std::set<Kind> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t row[kScreenCols];
    for (uint16_t& cell : row) cell = MakeCell(kBlank, kBody);
    for (int i = 0; c.text[i] != 0; ++i) row[10 + i] = MakeCell(static_cast<uint8_t>(c.text[i]), kBody);
    if (c.odd_attr != 0) row[11] = MakeCell(CellChar(row[11]), c.odd_attr);

    const term::CursorMove move = term::PlanCursorMove(c.from_x, c.from_y, c.x, c.y, row, c.pen);
    EXPECT_EQ(move.vertical.kind, c.vertical);
    EXPECT_EQ(move.horizontal.kind, c.horizontal);
    seen.insert(move.vertical.kind);
    seen.insert(move.horizontal.kind);

    auto out = std::make_unique<term::ByteBuffer>();
    term::WriteCursorMove(move, row, *out);
    EXPECT_EQ(static_cast<int>(out->size()), move.cost);

    vt::Screen screen = TerminalWith(row, c.y, c);
    vt::Screen before = screen;
    screen.Feed(out->view());
    EXPECT_EQ(screen.cursor_x(), c.x);
    EXPECT_EQ(screen.cursor_y(), c.y);
    EXPECT_TRUE(screen.errors().empty()) << screen.errors().front();
    for (int x = 0; x < kScreenCols; ++x) {
      const vt::Cell& was = before.At(x, c.y);
      const vt::Cell& is = screen.At(x, c.y);
      const bool blank = term::ShowsBlank(was.ch);
      EXPECT_TRUE(was.ch == is.ch && was.bg == is.bg && (blank || was.fg == is.fg)) << "column " << x;
    }
  }
  // The table reaches every way of moving.
  EXPECT_EQ(seen.size(), 10u);
}

}  // namespace
