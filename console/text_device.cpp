#include "console/text_device.h"

#include "console/cell_store.h"
#include "console/decimal.h"
#include "console/platform/display.h"

uint8_t CurrentAttr;

namespace {

constexpr uint8_t kBlinkBit = 0x80;

uint8_t cursor_col = 1;
uint8_t cursor_row = 1;

int CellIndex(int col, int row) { return (row - 1) * kScreenCols + (col - 1); }

// Moves rows 2..25 up to rows 1..24 and blanks row 25 with CurrentAttr.
void ScrollUp() {
  for (int i = 0; i < kCellCount - kScreenCols; ++i) StoreCell(i, LoadCell(i + kScreenCols));
  const uint16_t blank = MakeCell(kBlank, CurrentAttr);
  for (int i = kCellCount - kScreenCols; i < kCellCount; ++i) StoreCell(i, blank);
}

void LineFeed() {
  if (cursor_row == kScreenRows) {
    ScrollUp();
  } else {
    ++cursor_row;
  }
}

// Acts on a line feed or a carriage return at the cursor.
void PutControl(uint8_t ch) {
  if (ch == kLineFeed) {
    LineFeed();
  } else {
    cursor_col = 1;
  }
}

// Writes count characters at the cursor: each run up to the end of the row
// or to a line feed or carriage return is stored in one go; the wrap
// follows at once after a character lands in column 80, scrolling when that
// was row 25.
void PutChars(const char* chars, int count) {
  while (count > 0) {
    const int room = kScreenCols + 1 - cursor_col;
    const int limit = count < room ? count : room;
    const int stored = StoreTextRun(CellIndex(cursor_col, cursor_row), chars, limit, CurrentAttr);
    chars += stored;
    count -= stored;
    if (stored == room) {
      cursor_col = 1;
      LineFeed();
    } else {
      cursor_col = static_cast<uint8_t>(cursor_col + stored);
    }
    if (stored < limit) {
      PutControl(static_cast<uint8_t>(*chars++));
      --count;
    }
  }
}

}  // namespace

void TextDeviceAttach(uint8_t col, uint8_t row, uint8_t attr_under_cursor) {
  cursor_col = 1;
  cursor_row = 1;
  MoveCursor(col, row);
  CurrentAttr = static_cast<uint8_t>(attr_under_cursor & ~kBlinkBit);
}

void TextDeviceStartBlank(uint8_t attr) {
  FillCells(0, MakeCell(kBlank, attr), kCellCount);
  TextDeviceAttach(1, 1, attr);
}

void TextDeviceReset() {
  cursor_col = 1;
  cursor_row = 1;
  CurrentAttr = 0;
}

void MoveCursor(uint8_t col, uint8_t row) {
  if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return;
  cursor_col = col;
  cursor_row = row;
  CursorMoved(cursor_col, cursor_row);
}

uint8_t CursorCol() { return cursor_col; }
uint8_t CursorRow() { return cursor_row; }

void WriteItem(Text text) { PutChars(text.chars, text.length); }

void WriteItem(char ch) { PutChars(&ch, 1); }

void WriteItem(int32_t number) {
  char digits[kDecimalRoom];
  const int first = LayOutDecimal(number, digits);
  PutChars(digits + first, kDecimalRoom - first);
}

void TellCursor() { CursorMoved(cursor_col, cursor_row); }

void WriteText(Text text) {
  WriteItem(text);
  TellCursor();
}

void WriteText(int32_t number) {
  WriteItem(number);
  TellCursor();
}

void WriteLine(Text text) {
  WriteItem(text);
  PutControl(kCarriageReturn);
  PutControl(kLineFeed);
  TellCursor();
}

void ClearToEol() {
  FillCells(CellIndex(cursor_col, cursor_row), MakeCell(kBlank, CurrentAttr), kScreenCols + 1 - cursor_col);
}

void ClearScreen() {
  FillCells(0, MakeCell(kBlank, CurrentAttr), kCellCount);
  cursor_col = 1;
  cursor_row = 1;
  TellCursor();
}

void PutCell(int16_t x, int16_t y, uint8_t attr, uint8_t ch) {
  StoreCell(y * kScreenCols + x, MakeCell(ch, attr));
}

uint8_t GetCellChar(int16_t x, int16_t y) { return CellChar(LoadCell(y * kScreenCols + x)); }
