// The mouse as a hosted backend keeps it between the events that move it
// and the driver's queries (MouseCol, MouseRow, MouseLeft, MouseRight): the
// pointer's cell and the two buttons, from where the standard driver's
// reset leaves them.
#pragma once

#include <stdint.h>

#include "console/pc.h"

struct MouseState {
  uint8_t col = kMouseResetCol;  // 0..79
  uint8_t row = kMouseResetRow;  // 0..24
  bool left = false;             // the buttons, down or up
  bool right = false;
};
