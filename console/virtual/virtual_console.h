// The virtual console: a deterministic backend for tests.
//
// Time is a virtual clock: WaitRetrace advances it to the start of the
// refresh that the hosted builds' RefreshClock gives (one already begun
// leaves it where it is), Pause by its milliseconds, and a pass with
// nothing to do jumps it to the next scripted event. Input is a script of
// events at virtual times. Every frame and every pause is logged with a copy
// of all 2,000 cells.
//
// The console runs whatever program it is given: the program's own entry on
// it, vc::Run, is app/virtual_run.h, as the other backends' entries are in
// app/.
#pragma once

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

#include "console/cell_store.h"
#include "console/key_flags.h"

namespace vc {

using Screen = std::array<uint16_t, kCellCount>;

using Key = ::Key;  // the seven keys of console/key_flags.h

struct Event {
  enum class Kind : uint8_t {
    KeyDown,
    KeyUp,
    ScanCode,
    PointerTo,
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    Wheel
  };
  uint64_t at_us;
  Kind kind;
  uint8_t a;  // key, scan code, column or wheel notches (signed)
  uint8_t b;  // row
};

// A timeline of input, built in time order: At(ms) sets the time for the
// events that follow it.
class Script {
 public:
  Script& At(double ms);
  Script& KeyDown(Key key);
  Script& KeyUp(Key key);
  Script& Tap(Key key);  // down now, up one millisecond later
  Script& ScanCode(uint8_t code);
  Script& PointerTo(uint8_t col, uint8_t row);
  Script& LeftDown();
  Script& LeftUp();
  Script& RightDown();
  Script& RightUp();
  Script& Click(uint8_t col, uint8_t row);  // move, left down, up 1 ms later
  Script& Wheel(int8_t notches);            // > 0 toward the end of the document
  const std::vector<Event>& events() const { return events_; }

 private:
  Script& Add(Event::Kind kind, uint8_t a = 0, uint8_t b = 0);
  uint64_t now_us_ = 0;
  std::vector<Event> events_;
};

struct Frame {
  int16_t pos;
  uint64_t at_us;
  Screen cells;
};

struct PauseShot {
  uint16_t ms;
  uint64_t at_us;
  Screen cells;
};

struct CursorShape {
  uint8_t start;
  uint8_t end;
};

struct RunResult {
  int exit_code = -1;
  bool script_ran_out = false;  // the viewer waited with no input left
  bool frame_limit_hit = false;
  std::vector<Frame> frames;
  std::vector<PauseShot> pauses;
  Screen final_screen{};
  uint8_t cursor_col = 0;
  uint8_t cursor_row = 0;
  std::string standard_output;
  int allocations = 0;  // storage requests through the seam
  int allocations_after_first_frame = 0;
  std::vector<int> release_order;  // allocation index of each released block
  std::vector<CursorShape> cursor_shapes;
  bool keyboard_installed_at_exit = false;
  int idle_passes = 0;
  // Passes (each reads the pointer once outside a frame, at its start),
  // StartPass calls, and passes that read the pointer with no StartPass
  // before.
  int passes = 0;
  int pass_starts = 0;
  int unstarted_passes = 0;
};

// Runs program (a program's main sequence, which ends through ExitProcess)
// on a fresh machine against the script, and returns what it did. The
// fail_allocation-th storage request (0-based) fails; -1: none does.
RunResult RunOnMachine(const Script& script, void (*program)(), int fail_allocation = -1);

// The frames' Pos values, in order.
std::vector<int> Positions(const RunResult& result);

// Characters of cell row y (0-based) as UTF-8.
std::string RowText(const Screen& screen, int y);

// The attribute and the character of cell (x, y).
uint8_t AttrAt(const Screen& screen, int x, int y);
uint8_t CharAt(const Screen& screen, int x, int y);

// True while the test process is inside the virtual console's own
// bookkeeping, so an allocation counter can leave it out.
bool InBookkeeping();

// Outside a run, the pointer that MouseCol, MouseRow, MouseLeft and
// MouseRight report (column 40, row 12 and no button until set).
void SetIdlePointer(uint8_t col, uint8_t row, bool left = false, bool right = false);

}  // namespace vc
