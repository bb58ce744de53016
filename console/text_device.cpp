#include "console/text_device.h"

#include "console/cell_store.h"
#include "console/platform.h"

uint8_t CurrentAttr;

namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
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

// Handles one character at the cursor: the wrap follows at once after a
// character lands in column 80, scrolling when that was row 25.
void Put(uint8_t ch) {
  if (ch == kLineFeed) {
    LineFeed();
  } else if (ch == kCarriageReturn) {
    cursor_col = 1;
  } else {
    StoreCell(CellIndex(cursor_col, cursor_row), MakeCell(ch, CurrentAttr));
    if (cursor_col == kScreenCols) {
      cursor_col = 1;
      LineFeed();
    } else {
      ++cursor_col;
    }
  }
}

void PutNumber(int32_t number) {
  // Digits of the magnitude, taken as unsigned so that the most negative
  // number has one too.
  uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) Put('-');
  while (count > 0) Put(static_cast<uint8_t>(digits[--count]));
}

}  // namespace

void TextDeviceAttach(uint8_t col, uint8_t row, uint8_t attr_under_cursor) {
  cursor_col = 1;
  cursor_row = 1;
  MoveCursor(col, row);
  CurrentAttr = static_cast<uint8_t>(attr_under_cursor & ~kBlinkBit);
}

void TextDeviceStartBlank(uint8_t attr) {
  const uint16_t blank = MakeCell(kBlank, attr);
  for (int i = 0; i < kCellCount; ++i) StoreCell(i, blank);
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

void WriteText(Text text) {
  for (int i = 0; i < text.length; ++i) Put(static_cast<uint8_t>(text.chars[i]));
  CursorMoved(cursor_col, cursor_row);
}

void WriteText(char ch) {
  Put(static_cast<uint8_t>(ch));
  CursorMoved(cursor_col, cursor_row);
}

void WriteText(int32_t number) {
  PutNumber(number);
  CursorMoved(cursor_col, cursor_row);
}

void WriteLine(Text text) {
  for (int i = 0; i < text.length; ++i) Put(static_cast<uint8_t>(text.chars[i]));
  Put(kCarriageReturn);
  Put(kLineFeed);
  CursorMoved(cursor_col, cursor_row);
}

void ClearToEol() {
  const uint16_t blank = MakeCell(kBlank, CurrentAttr);
  const int row_start = CellIndex(1, cursor_row);
  for (int col = cursor_col; col <= kScreenCols; ++col) StoreCell(row_start + col - 1, blank);
}

void ClearScreen() {
  const uint16_t blank = MakeCell(kBlank, CurrentAttr);
  for (int i = 0; i < kCellCount; ++i) StoreCell(i, blank);
  cursor_col = 1;
  cursor_row = 1;
  CursorMoved(cursor_col, cursor_row);
}

void PutCell(int16_t x, int16_t y, uint8_t attr, uint8_t ch) {
  StoreCell(y * kScreenCols + x, MakeCell(ch, attr));
}

uint8_t GetCellChar(int16_t x, int16_t y) { return CellChar(LoadCell(y * kScreenCols + x)); }
