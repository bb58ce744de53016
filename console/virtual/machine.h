// The virtual console's machine: what one run of the program sees and does,
// shared by the console's test interface (virtual_console.cpp) and its
// platform operations (platform.cpp). Internal to console/virtual.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <csetjmp>
#include <utility>
#include <vector>

#include "console/mouse_state.h"
#include "console/pc.h"
#include "console/refresh_clock.h"
#include "console/virtual/virtual_console.h"

namespace vc {

// The frames a run may draw before the console cuts it off.
inline constexpr size_t kFrameLimit = 20000;

// Everything one run of the program sees and does.
struct Machine {
  const std::vector<Event>* events = nullptr;
  size_t next_event = 0;
  uint64_t now_us = 0;
  RefreshClock clock{0};  // refresh 0 begins at virtual time 0
  bool keyboard_installed = false;
  MouseState mouse;
  uint16_t shape_at_start = kDosCursorShape;
  int allocation_index = 0;
  int fail_allocation = -1;
  bool first_frame_drawn = false;
  bool in_frame = false;      // from the retrace wait to the frame's end
  bool pass_started = false;  // StartPass came and the pass has not read the pointer yet
  std::vector<std::pair<void*, int>> blocks;
  RunResult* result = nullptr;
  std::jmp_buf exit_point;
};

// The machine of the run under way, or the idle machine outside a run.
extern Machine* machine;
extern Machine idle_machine;

// Marks the console's own bookkeeping for InBookkeeping while it lives.
extern int bookkeeping_depth;
struct Bookkeeping {
  Bookkeeping() { ++bookkeeping_depth; }
  ~Bookkeeping() { --bookkeeping_depth; }
};

// A copy of all 2,000 cells as they stand.
Screen CopyCells();

// Applies every scripted event whose time has come.
void ApplyDueEvents();

// Ends a run that would otherwise never stop: Esc is latched so the viewer
// returns at the end of its pass, and reason (a flag of the result) says
// why. A program that goes on regardless (it ignores Esc, or a glide never
// ends) is cut off at once the next time, so a test fails instead of
// hanging.
void StopRunaway(bool& reason);

}  // namespace vc
