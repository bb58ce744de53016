/*
 * Clears the terminal, then writes the page by one of two paths: each row placed by its own cursor
 * position where the size is unknown or large enough, otherwise rows flowed from the top with line
 * ends. Both measure rows with TextEnd, so trailing blanks are not sent.
 */
#include "console/terminal/last_screen.h"

#include "console/cell_store.h"

namespace term {
namespace {

// The row's text ends after its last character that is not a blank.
int TextEnd(const uint16_t* cells, int y) {
  int end = kScreenCols;
  while (end > 0 && CellChar(cells[y * kScreenCols + end - 1]) == kBlank) --end;
  return end;
}

}  // namespace

void AppendLastScreen(const uint16_t* cells, int cursor_col, int cursor_row, int cols, int rows,
                      ByteBuffer& out) {
  out.Put("\x1b[H\x1b[2J");
  int last_text_row = -1;
  for (int y = 0; y < kScreenRows; ++y) {
    if (TextEnd(cells, y) != 0) last_text_row = y;
  }
  const int rows_needed = last_text_row + 1 > cursor_row ? last_text_row + 1 : cursor_row;
  const bool wide = cols == 0 || cols >= kScreenCols;
  if (wide && (rows == 0 || rows >= rows_needed)) {
    for (int y = 0; y <= last_text_row; ++y) {
      const int end = TextEnd(cells, y);
      if (end == 0) continue;
      out.PutCursorPosition(1, static_cast<unsigned>(y + 1));
      for (int x = 0; x < end; ++x) out.PutCp437(CellChar(cells[y * kScreenCols + x]));
    }
    out.PutCursorPosition(static_cast<unsigned>(cursor_col), static_cast<unsigned>(cursor_row));
    return;
  }
  const int width = wide ? kScreenCols : cols;
  // The rows before the cursor's at least, so that it lands on its own.
  const int last_row = last_text_row > cursor_row - 2 ? last_text_row : cursor_row - 2;
  for (int y = 0; y <= last_row; ++y) {
    const int end = TextEnd(cells, y);
    int x = 0;
    // The body runs once even for an empty row, which still needs its line end. With width 30 and
    // end 70 the pieces are 30, 30 and 10.
    do {
      const int piece_end = end - x > width ? x + width : end;
      for (; x < piece_end; ++x) out.PutCp437(CellChar(cells[y * kScreenCols + x]));
      out.Put("\r\n");
    } while (x < end);
  }
  // The last line end left the cursor in column 1. Column 1 sends nothing, since terminals take a
  // count of 0 as 1.
  if (cursor_col > 1) out.PutCsi(static_cast<unsigned>(cursor_col - 1), 'C');
}

}  // namespace term
