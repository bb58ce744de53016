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
  int8_t wheel = 0;  // notches not yet taken, > 0 toward the end of the document
};

// The most notches the wheel keeps for the viewer, each way: a wheel spun
// hard scrolls on for at most this many lines once it stops.
inline constexpr int kWheelBacklog = 16;

// Adds notches turned (> 0 toward the end of the document) to a backlog
// of them, within kWheelBacklog; a turn the other way first drops what is
// left.
inline void AddWheelNotches(int8_t& backlog, int notches) {
  int wheel = backlog;
  if ((wheel > 0 && notches < 0) || (wheel < 0 && notches > 0)) wheel = 0;
  wheel += notches < -kWheelBacklog ? -kWheelBacklog : notches > kWheelBacklog ? kWheelBacklog : notches;
  backlog = static_cast<int8_t>(wheel < -kWheelBacklog  ? -kWheelBacklog
                                : wheel > kWheelBacklog ? kWheelBacklog
                                                        : wheel);
}

// Takes one notch from the backlog, as MouseWheel does.
inline int8_t TakeWheelNotch(int8_t& backlog) {
  if (backlog == 0) return 0;
  const int8_t notch = backlog > 0 ? 1 : -1;
  backlog = static_cast<int8_t>(backlog - notch);
  return notch;
}
