/*
 * Runs a program against a timeline of scripted input and collects what it did in a RunResult.
 * RunOnMachine points the global machine at a fresh one, so the platform operations the program
 * calls work on that run, and puts the idle machine back afterwards. As those operations advance
 * the virtual clock, they call ApplyDueEvents, which feeds due events to the key flags and the
 * mouse. The program leaves through a longjmp to RunProgram, from ExitProcess or StopRunaway.
 */
#include "console/virtual/virtual_console.h"

#include <csetjmp>
#include <cstdlib>

#include "console/cell_store.h"
#include "console/cp437.h"
#include "console/key_flags.h"
#include "console/platform.h"
#include "console/text_device.h"
#include "console/virtual/machine.h"

namespace vc {
namespace {

// Negative, so it can't be mistaken for a code from ExitProcess (0 to 255) or for the initial -1.
constexpr int kCutOff = -2;  // the exit code of a run the console had to cut off

// A key event that comes due while no keyboard handler is installed is lost, not kept for later;
// pointer events always take effect.
void Apply(const Event& e) {
  switch (e.kind) {
    case Event::Kind::KeyDown:
      if (machine->keyboard_installed) ApplyScanCode(MakeCode(static_cast<Key>(e.a)));
      break;
    case Event::Kind::KeyUp:
      if (machine->keyboard_installed) ApplyScanCode(BreakCode(static_cast<Key>(e.a)));
      break;
    case Event::Kind::ScanCode:
      if (machine->keyboard_installed) ApplyScanCode(e.a);
      break;
    case Event::Kind::PointerTo:
      machine->mouse.col = e.a;
      machine->mouse.row = e.b;
      break;
    case Event::Kind::LeftDown: machine->mouse.left = true; break;
    case Event::Kind::LeftUp: machine->mouse.left = false; break;
    case Event::Kind::RightDown: machine->mouse.right = true; break;
    case Event::Kind::RightUp: machine->mouse.right = false; break;
    case Event::Kind::Wheel: AddWheelNotches(machine->mouse.wheel, static_cast<int8_t>(e.a)); break;
  }
}

// Runs the program until it ends the process. Kept apart from Run so that
// nothing local lives across the jump back.
void RunProgram(Machine& m, void (*program)()) {
  if (setjmp(m.exit_point) == 0) program();
}

}  // namespace

// Outside a run the platform operations act on an idle machine, so a test
// can drive the text device, the document and single frames directly.
namespace {
RunResult idle_result;
}  // namespace
// Its event list is empty, so ApplyDueEvents finds nothing to do outside a run.
Machine idle_machine = [] {
  Machine m;
  m.events = new std::vector<Event>();
  m.result = &idle_result;
  m.keyboard_installed = true;
  return m;
}();
Machine* machine = &idle_machine;
int bookkeeping_depth = 0;

Screen CopyCells() {
  Screen s;
  for (int i = 0; i < kCellCount; ++i) s[i] = LoadCell(i);
  return s;
}

void ApplyDueEvents() {
  const auto& events = *machine->events;
  // Stops at the first event still in the future, so an earlier time added after a later one waits
  // behind it: with 5000 then 3000 in the script, neither is applied at 4000.
  while (machine->next_event < events.size() && events[machine->next_event].at_us <= machine->now_us) {
    Apply(events[machine->next_event++]);
  }
}

void StopRunaway(bool& reason) {
  // The flag doubles as the memory of an earlier call for the same reason: the first call sets it
  // and returns, the second jumps out.
  if (reason) {
    machine->result->exit_code = kCutOff;
    std::longjmp(machine->exit_point, 1);
  }
  reason = true;
  machine->keyboard_installed = true;
  ApplyScanCode(kScanEsc);
}

Script& Script::At(double ms) {
  // Rounds to the nearest microsecond: 14.2857 ms becomes 14286.
  now_us_ = static_cast<uint64_t>(ms * 1000.0 + 0.5);
  return *this;
}
Script& Script::Add(Event::Kind kind, uint8_t a, uint8_t b) {
  events_.push_back(Event{now_us_, kind, a, b});
  return *this;
}
Script& Script::KeyDown(Key key) { return Add(Event::Kind::KeyDown, static_cast<uint8_t>(key)); }
Script& Script::KeyUp(Key key) { return Add(Event::Kind::KeyUp, static_cast<uint8_t>(key)); }
Script& Script::Tap(Key key) {
  KeyDown(key);
  // Moves the script's own time too, so after At(5) an event added behind the tap falls at 6000
  // us, together with the release.
  now_us_ += 1000;
  return KeyUp(key);
}
Script& Script::ScanCode(uint8_t code) { return Add(Event::Kind::ScanCode, code); }
Script& Script::PointerTo(uint8_t col, uint8_t row) {
  // A mouse driver reports cells of the screen only.
  if (col >= kScreenCols || row >= kScreenRows) std::abort();
  return Add(Event::Kind::PointerTo, col, row);
}
Script& Script::LeftDown() { return Add(Event::Kind::LeftDown); }
Script& Script::LeftUp() { return Add(Event::Kind::LeftUp); }
Script& Script::RightDown() { return Add(Event::Kind::RightDown); }
Script& Script::RightUp() { return Add(Event::Kind::RightUp); }
// A negative count travels as its unsigned byte, -1 as 255, and Apply casts it back.
Script& Script::Wheel(int8_t notches) { return Add(Event::Kind::Wheel, static_cast<uint8_t>(notches)); }
Script& Script::Click(uint8_t col, uint8_t row) {
  PointerTo(col, row);
  LeftDown();
  now_us_ += 1000;
  return LeftUp();
}

// The machine only points at the script's events, so the script must stay alive and unchanged
// during the run.
RunResult RunOnMachine(const Script& script, void (*program)(), int fail_allocation) {
  RunResult result;
  Machine m;
  m.events = &script.events();
  m.fail_allocation = fail_allocation;
  m.result = &result;
  machine = &m;

  RunProgram(m, program);

  // The cells and the cursor are shared by all runs, so they are copied out before anything else
  // can draw.
  result.final_screen = CopyCells();
  result.cursor_col = CursorCol();
  result.cursor_row = CursorRow();
  result.keyboard_installed_at_exit = m.keyboard_installed;
  for (auto& block : m.blocks) std::free(block.first);  // storage a fatal exit left behind
  machine = &idle_machine;
  return result;
}

std::vector<int> Positions(const RunResult& result) {
  std::vector<int> out;
  for (const Frame& f : result.frames) out.push_back(f.pos);
  return out;
}

std::string RowText(const Screen& screen, int y) {
  std::string out;
  for (int x = 0; x < kScreenCols; ++x) {
    char utf8[3];
    // A character can take up to three bytes, so the row's text may be longer than 80 bytes.
    out.append(utf8, Cp437ToUtf8(CellChar(screen[y * kScreenCols + x]), utf8));
  }
  return out;
}

// Cells lie row by row: x 5, y 2 is index 2 * 80 + 5 = 165.
uint8_t AttrAt(const Screen& screen, int x, int y) { return CellAttr(screen[y * kScreenCols + x]); }
uint8_t CharAt(const Screen& screen, int x, int y) { return CellChar(screen[y * kScreenCols + x]); }

bool InBookkeeping() { return bookkeeping_depth > 0; }

void SetIdlePointer(uint8_t col, uint8_t row, bool left, bool right) {
  // Replaces the whole mouse state, so wheel notches still pending there are not carried over.
  idle_machine.mouse = MouseState{col, row, left, right};
}

}  // namespace vc
