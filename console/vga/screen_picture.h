// The display's picture of the cell store and the text cursor, kept in a
// pixel buffer and redrawn only when the cells or the cursor changed.
//
// Pure: the backend says where the cursor stands and which shape was
// requested, and hands in the cells at each present. The VGA blinks its
// cursor; here it stays lit, so that a display waiting for input needs no
// timer.
#pragma once

#include <stdint.h>

#include "console/cell_store.h"
#include "console/pc.h"
#include "console/vga/text_cursor.h"
#include "console/vga/text_picture.h"

namespace vga {

class ScreenPicture {
 public:
  // Draws into pixels (720x400, kPictureWidth a row) in the given format.
  ScreenPicture(uint32_t* pixels, const PixelColours& colours) : pixels_(pixels), colours_(&colours) {}

  // The cursor-shape request of the video BIOS, start then end value.
  void SetCursorShape(uint8_t start, uint8_t end);

  // The text device's cursor, 1-based column and row.
  void MoveCursor(uint8_t col, uint8_t row);

  // Brings the pixels up to date with cells; true when they were redrawn,
  // false when they already showed these cells and this cursor.
  bool Update(const uint16_t* cells);

  const uint32_t* pixels() const { return pixels_; }

 private:
  // The cell the cursor lights, or -1 while it is hidden.
  int LitCursorCell() const;

  uint32_t* pixels_;
  const PixelColours* colours_;
  uint16_t drawn_[kCellCount] = {};
  bool current_ = false;  // pixels_ show drawn_ with drawn_cursor_
  int drawn_cursor_ = -1;
  uint8_t cursor_start_ = kDosCursorShape >> 8;  // until a request: as DOS left it
  uint8_t cursor_end_ = kDosCursorShape & 0xFF;
  uint8_t cursor_col_ = 1;
  uint8_t cursor_row_ = 1;
};

}  // namespace vga
