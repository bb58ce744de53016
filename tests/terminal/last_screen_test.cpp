// The screen left at exit on a model terminal of each size, followed by the
// shell's prompt: the farewell reads whole, line 1 before line 2, and the
// prompt comes after them; where the terminal holds the page's rows, the
// farewell stands on rows 1 and 2 and the prompt on row 3, as on the PC.
#include "console/terminal/last_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/cell_store.h"
#include "vt_screen.h"

namespace {

const std::string kFarewell1 = "You lame LOOSER, get the hell back in, you are my slave!!!";
const std::string kFarewell2 = "                    -Quillmor.....";
const std::string kPrompt = "$ ls";

// The cells ShutDown and the farewell leave: the two lines on rows 1 and 2
// of a blank screen, the cursor at column 1 of row 3.
std::vector<uint16_t> FarewellCells() {
  std::vector<uint16_t> cells(kCellCount, static_cast<uint16_t>(kBlank | (0x07 << 8)));
  for (size_t x = 0; x < kFarewell1.size(); ++x)
    cells[x] = static_cast<uint16_t>(kFarewell1[x] | (0x07 << 8));
  for (size_t x = 0; x < kFarewell2.size(); ++x)
    cells[kScreenCols + x] = static_cast<uint16_t>(kFarewell2[x] | (0x07 << 8));
  return cells;
}

// Every row the terminal showed since the shell's last line, scrolled off
// or still on the screen, trailing blank rows left out.
std::vector<std::string> RowsShown(const vt::Screen& screen) {
  std::vector<std::string> rows = screen.scrolled_off();
  for (int y = 0; y < screen.rows(); ++y) rows.push_back(screen.RowText(y));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  const auto shell = std::find(rows.begin(), rows.end(), "shell");
  if (shell != rows.end()) rows.erase(rows.begin(), shell + 1);
  return rows;
}

TEST(LastScreen, TheFarewellReadsWholeAtEverySizeWithThePromptAfterIt) {
  const struct {
    int cols, rows;  // as the terminal says; the model is that size (80x25 for 0)
    bool as_on_the_pc;
  } cases[] = {
      {80, 25, true},  {100, 30, true}, {80, 3, true},   {0, 0, true},   {80, 2, false}, {80, 1, false},
      {120, 2, false}, {57, 25, false}, {40, 10, false}, {20, 3, false}, {20, 2, false},
  };
  const std::vector<uint16_t> cells = FarewellCells();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
    const int model_cols = c.cols == 0 ? 80 : c.cols;
    vt::Screen screen(model_cols, c.rows == 0 ? 25 : c.rows);
    // The shell's own output before the reader, then the terminal in its
    // own modes again, as the undo leaves it.
    screen.Feed("shell\r\n\x1b[?7h");
    auto out = std::make_unique<term::ByteBuffer>();
    term::AppendLastScreen(cells.data(), 1, 3, c.cols, c.rows, *out);
    screen.Feed(out->view());
    screen.Feed(kPrompt);
    ASSERT_TRUE(screen.errors().empty()) << screen.errors().front();

    std::vector<std::string> want;
    for (const std::string& line : {kFarewell1, kFarewell2}) {
      for (size_t at = 0; at < line.size(); at += static_cast<size_t>(model_cols)) {
        std::string piece = line.substr(at, static_cast<size_t>(model_cols));
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();  // as RowText gives a row
        want.push_back(piece);
      }
    }
    want.push_back(kPrompt);
    EXPECT_EQ(RowsShown(screen), want);
    if (c.as_on_the_pc) {
      EXPECT_EQ(screen.RowText(0), kFarewell1);
      EXPECT_EQ(screen.RowText(1), kFarewell2);
      EXPECT_EQ(screen.RowText(2), kPrompt);
    }
  }
}

TEST(LastScreen, ACursorBelowTheTextIsFollowedDownAndAcross) {
  // The fatal path's screen, or text ending higher up: the cursor, not the
  // text, decides the row the prompt is on, and its column too.
  std::vector<uint16_t> cells = FarewellCells();
  for (const bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "40 columns" : "80 columns");
    vt::Screen screen(narrow ? 40 : 80, 25);
    auto out = std::make_unique<term::ByteBuffer>();
    term::AppendLastScreen(cells.data(), 5, 6, narrow ? 40 : 80, 25, *out);
    screen.Feed(out->view());
    const int text_rows = narrow ? 3 : 2;
    EXPECT_EQ(screen.cursor_x(), 4);
    EXPECT_EQ(screen.cursor_y(), narrow ? text_rows + 3 : 5);
  }
}

}  // namespace
