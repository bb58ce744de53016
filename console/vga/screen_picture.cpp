/*
 * The setters only record the cursor's shape and place; Update turns them into a cell index and
 * compares it, with the cells, against what was last drawn before it touches the pixels.
 */
#include "console/vga/screen_picture.h"

namespace vga {

void ScreenPicture::SetCursorShape(uint8_t start, uint8_t end) {
  cursor_start_ = start;
  cursor_end_ = end;
}

void ScreenPicture::MoveCursor(uint8_t col, uint8_t row) {
  cursor_col_ = col;
  cursor_row_ = row;
}

int ScreenPicture::LitCursorCell() const {
  if (!CursorLinesFor(cursor_start_, cursor_end_).visible) return -1;
  if (cursor_col_ < 1 || cursor_col_ > kScreenCols || cursor_row_ < 1 || cursor_row_ > kScreenRows) return -1;
  // Column 80 of row 25 gives 24 * 80 + 79 = 1999, the last cell.
  return (cursor_row_ - 1) * kScreenCols + (cursor_col_ - 1);
}

bool ScreenPicture::Update(const uint16_t* cells) {
  const int cursor = LitCursorCell();
  if (current_ && drawn_cursor_ == cursor && __builtin_memcmp(drawn_, cells, sizeof drawn_) == 0)
    return false;
  __builtin_memcpy(drawn_, cells, sizeof drawn_);
  // Cells go first, since the cursor is painted over them.
  DrawCells(drawn_, pixels_, kPictureWidth, *colours_);
  if (cursor >= 0) {
    DrawCursor(pixels_, kPictureWidth, cursor % kScreenCols, cursor / kScreenCols,
               CursorLinesFor(cursor_start_, cursor_end_), CellAttr(drawn_[cursor]), *colours_);
  }
  drawn_cursor_ = cursor;
  current_ = true;
  return true;
}

}  // namespace vga
