// The cursor shapes the program sets: hidden during the run, and the shape
// the display had at start given back on every way out.
#pragma once

#include <stdint.h>

#include "console/platform/display.h"

// Bit 5 of the start value turns the cursor off: during the run it would
// only blink behind the position indicator.
inline constexpr uint8_t kCursorOffStart = 0x21;
inline constexpr uint8_t kCursorOffEnd = 0x00;

// Sets the shape the display had when the program started (CursorShapeAtStart).
inline void RestoreCursorShape() {
  const uint16_t shape = CursorShapeAtStart();
  SetCursorShape(static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape));
}
