// The text device: a cursor and a current attribute over the cell store,
// with the PC's wrap and scroll rules, and direct cell access.
//
// The cursor is 1-based (column 1..80, row 1..25); PutCell and GetCellChar
// take 0-based cells (x 0..79, y 0..24). Every write goes straight into the
// cell store; the text device never buffers.
#pragma once

#include <stdint.h>

#include "console/text.h"

// The attribute of everything the device writes or clears.
extern uint8_t CurrentAttr;

// Attaches the device to the screen as the backend found it: the cursor at
// (col, row) and CurrentAttr the attribute under it with bit 7 cleared.
void TextDeviceAttach(uint8_t col, uint8_t row, uint8_t attr_under_cursor);

// Starts the device on a screen as a DOS session leaves it to a program:
// every cell blank in attr, the cursor at the top left, CurrentAttr attr.
void TextDeviceStartBlank(uint8_t attr);

// Puts the device back as the program finds it when it starts: the cursor
// at the top left and CurrentAttr 0; the cells and the machine untouched.
void TextDeviceReset();

// Moves the cursor to (col, row); a position off the screen is ignored.
void MoveCursor(uint8_t col, uint8_t row);

// The cursor's column (1..80) and row (1..25).
uint8_t CursorCol();
uint8_t CursorRow();

// Writes the text's characters at the cursor with CurrentAttr.
void WriteText(Text text);

// Writes a signed number in decimal, "-" first when negative, no padding.
void WriteText(int32_t number);

// One item of a WriteText call, written at the cursor without telling the
// platform where the cursor went (TellCursor does, once per call).
void WriteItem(Text text);
void WriteItem(char ch);
void WriteItem(int32_t number);

// Tells the platform where the cursor stands (CursorMoved).
void TellCursor();

// Writes each item in order, as one write.
template <typename First, typename Second, typename... Rest>
void WriteText(First first, Second second, Rest... rest) {
  WriteItem(first);
  WriteItem(second);
  (WriteItem(rest), ...);
  TellCursor();
}

// Writes the text, then a carriage return and a line feed.
void WriteLine(Text text);

// Blanks the cursor's row from the cursor to column 80; the cursor stays.
void ClearToEol();

// Blanks all 2,000 cells with CurrentAttr and homes the cursor.
void ClearScreen();

// Stores character ch with attribute attr in cell (x, y); no cursor move.
void PutCell(int16_t x, int16_t y, uint8_t attr, uint8_t ch);

// The character of cell (x, y).
uint8_t GetCellChar(int16_t x, int16_t y);
