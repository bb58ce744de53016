// The VGA's text cursor: which scan lines of its cell it lights, and when.
//
// Pure. A cursor-shape request carries a first and a last scan line (bits
// 0 to 4) and a hide bit (bit 5 of the first). The VGA BIOS emulates the
// CGA's 8-line cells in its 16-line ones, so the usual request 06h/07h (the
// CGA's underline) lights lines 13 and 14.
#pragma once

#include <stdint.h>

#include "console/vga/text_picture.h"

namespace vga {

struct CursorLines {
  bool visible = false;
  int first = 0;  // scan lines of the 16-line cell, both included
  int last = 0;
};

// The lines the VGA lights for a request of start and end.
CursorLines CursorLinesFor(uint8_t start, uint8_t end);

// Draws the cursor over cell (col, row) (0-based) of a 720x400 picture:
// its lines in the cell's foreground colour, across all nine columns.
void DrawCursor(uint32_t* pixels, int pitch, int col, int row, const CursorLines& lines, uint8_t attr,
                const PixelColours& colours = kArgbPixels);

}  // namespace vga
