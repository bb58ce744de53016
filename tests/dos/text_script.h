// A fixed series of text-device calls that reaches every path of the
// writes: runs ended by a carriage return or a line feed, every byte 01h to
// FFh as a text, wraps at column 80, clears from several columns, numbers,
// WriteLine, and writes that scroll the screen. TEXTRUN.COM runs it on the
// colour text memory and the end-to-end test runs it on the hosted cell
// store; the two screens must be the same.
#pragma once

#include <stdint.h>

#include "console/text_device.h"

inline void DrawTextScript() {
  CurrentAttr = 0x1F;
  ClearScreen();
  WriteText(TextOf("ab\rcd"));
  MoveCursor(10, 2);
  WriteText(TextOf("ef\ngh"));
  MoveCursor(75, 4);
  CurrentAttr = 0x4E;
  WriteText(TextOf("0123456789abc"), ' ', int32_t{-123456}, TextOf("\r\n"));
  CurrentAttr = 0x70;
  char bytes[255];
  for (int i = 0; i < 255; ++i) bytes[i] = static_cast<char>(i + 1);
  MoveCursor(3, 7);
  WriteText(Text{bytes, 255});
  CurrentAttr = 0x2A;
  MoveCursor(40, 14);
  ClearToEol();
  MoveCursor(80, 15);
  ClearToEol();
  MoveCursor(1, 16);
  ClearToEol();
  CurrentAttr = 0x1F;
  MoveCursor(70, 17);
  WriteLine(TextOf("one line"));
  WriteText(int32_t{2147483647});
  // Three scrolls: a wrap past column 80 of row 25, then two line feeds.
  MoveCursor(78, 25);
  CurrentAttr = 0x3F;
  WriteText(TextOf("xyz"), TextOf("\n\nend"));
  MoveCursor(1, 1);
}
