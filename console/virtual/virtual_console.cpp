#include "console/virtual/virtual_console.h"

#include <csetjmp>
#include <cstdlib>

#include "app/core_state.h"
#include "app/program.h"
#include "console/cell_store.h"
#include "console/cp437.h"
#include "console/key_flags.h"
#include "console/platform.h"
#include "console/refresh_clock.h"
#include "console/text_device.h"
#include "document/line_table.h"

namespace vc {
namespace {

constexpr uint64_t kNanosPerMicro = 1000;
constexpr size_t kFrameLimit = 20000;
constexpr int kCutOff = -2;  // the exit code of a run the console had to cut off

// Everything one run of the program sees and does.
struct Machine {
  const std::vector<Event>* events = nullptr;
  size_t next_event = 0;
  uint64_t now_us = 0;
  RefreshClock clock{0};  // refresh 0 begins at virtual time 0
  bool keyboard_installed = false;
  uint8_t mouse_col = kMouseResetCol;
  uint8_t mouse_row = kMouseResetRow;
  bool left = false;
  bool right = false;
  uint16_t shape_at_start = kDosCursorShape;
  int allocation_index = 0;
  int fail_allocation = -1;
  bool first_frame_drawn = false;
  std::vector<std::pair<void*, int>> blocks;
  RunResult* result = nullptr;
  std::jmp_buf exit_point;
};

// Outside a run the platform operations act on an idle machine, so a test
// can drive the text device, the document and single frames directly.
RunResult idle_result;
Machine idle_machine = [] {
  Machine m;
  m.events = new std::vector<Event>();
  m.result = &idle_result;
  m.keyboard_installed = true;
  return m;
}();
Machine* machine = &idle_machine;
int bookkeeping_depth = 0;

struct Bookkeeping {
  Bookkeeping() { ++bookkeeping_depth; }
  ~Bookkeeping() { --bookkeeping_depth; }
};

Screen CopyCells() {
  Screen s;
  for (int i = 0; i < kCellCount; ++i) s[i] = LoadCell(i);
  return s;
}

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
      machine->mouse_col = e.a;
      machine->mouse_row = e.b;
      break;
    case Event::Kind::LeftDown: machine->left = true; break;
    case Event::Kind::LeftUp: machine->left = false; break;
    case Event::Kind::RightDown: machine->right = true; break;
    case Event::Kind::RightUp: machine->right = false; break;
  }
}

// Applies every event whose time has come.
void ApplyDueEvents() {
  const auto& events = *machine->events;
  while (machine->next_event < events.size() && events[machine->next_event].at_us <= machine->now_us) {
    Apply(events[machine->next_event++]);
  }
}

// Ends a run that would otherwise never stop: Esc is latched so the viewer
// returns at the end of its pass, and the result says why. A program that
// goes on regardless (it ignores Esc, or a glide never ends) is cut off at
// once the next time, so a test fails instead of hanging.
void StopRunaway(bool& reason) {
  if (reason) {
    machine->result->exit_code = kCutOff;
    std::longjmp(machine->exit_point, 1);
  }
  reason = true;
  machine->keyboard_installed = true;
  ApplyScanCode(kScanEsc);
}

// Runs the program until it ends the process. Kept apart from Run so that
// nothing local lives across the jump back.
void RunProgram(Machine& m) {
  if (setjmp(m.exit_point) == 0) QuillmorMain();
}

}  // namespace

Script& Script::At(double ms) {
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
Script& Script::Click(uint8_t col, uint8_t row) {
  PointerTo(col, row);
  LeftDown();
  now_us_ += 1000;
  return LeftUp();
}

RunResult Run(const Script& script, const Options& options) {
  RunResult result;
  Machine m;
  m.events = &script.events();
  m.fail_allocation = options.fail_allocation;
  m.result = &result;
  machine = &m;

  // Every run starts with the core as a freshly loaded program finds it.
  ResetCoreState();
  IssueOverride = options.document;

  RunProgram(m);

  result.final_screen = CopyCells();
  result.cursor_col = CursorCol();
  result.cursor_row = CursorRow();
  result.keyboard_installed_at_exit = m.keyboard_installed;
  for (auto& block : m.blocks) std::free(block.first);  // storage a fatal exit left behind
  IssueOverride = nullptr;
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
    out.append(utf8, Cp437ToUtf8(CellChar(screen[y * kScreenCols + x]), utf8));
  }
  return out;
}

uint8_t AttrAt(const Screen& screen, int x, int y) { return CellAttr(screen[y * kScreenCols + x]); }
uint8_t CharAt(const Screen& screen, int x, int y) { return CellChar(screen[y * kScreenCols + x]); }

std::string Dump(const Screen& screen) {
  std::string out;
  for (int y = 0; y < kScreenRows; ++y) out += RowText(screen, y) + "|\n";
  for (int y = 0; y < kScreenRows; ++y) {
    for (int x = 0; x < kScreenCols; ++x) {
      switch (AttrAt(screen, x, y)) {
        case 0x1F: out += 'B'; break;
        case 0x70: out += 'g'; break;
        case 0x3F: out += 'c'; break;
        case 0x4F: out += 'r'; break;
        case 0x07: out += '.'; break;
        default: out += '?'; break;
      }
    }
    out += '\n';
  }
  return out;
}

bool InBookkeeping() { return bookkeeping_depth > 0; }

void SetIdlePointer(uint8_t col, uint8_t row, bool left, bool right) {
  idle_machine.mouse_col = col;
  idle_machine.mouse_row = row;
  idle_machine.left = left;
  idle_machine.right = right;
}

}  // namespace vc

using vc::machine;

void InitTextScreen() {
  TextDeviceStartBlank(kDosScreenAttr);
}

void WaitRetrace() {
  // Drawing takes no virtual time, so a wait is late only after a jump to
  // an event; the deadline is rounded up to the microsecond.
  const RefreshClock::Wait wait = machine->clock.Next(static_cast<int64_t>(machine->now_us * vc::kNanosPerMicro));
  const uint64_t deadline_us = (static_cast<uint64_t>(wait.deadline_ns) + vc::kNanosPerMicro - 1) / vc::kNanosPerMicro;
  if (deadline_us > machine->now_us) machine->now_us = deadline_us;
  vc::ApplyDueEvents();
}

void Pause(uint16_t ms) {
  {
    vc::Bookkeeping quiet;
    machine->result->pauses.push_back(vc::PauseShot{ms, machine->now_us, vc::CopyCells()});
  }
  machine->now_us += static_cast<uint64_t>(ms) * 1000;
  vc::ApplyDueEvents();
}

void SetCursorShape(uint8_t start, uint8_t end) {
  vc::Bookkeeping quiet;
  machine->result->cursor_shapes.push_back(vc::CursorShape{start, end});
}

uint16_t CursorShapeAtStart() { return machine->shape_at_start; }

void InstallKeyboardHandler() {
  machine->keyboard_installed = true;
  vc::ApplyDueEvents();
}

void RemoveKeyboardHandler() { machine->keyboard_installed = false; }

// The pointer already stands where the standard driver's reset leaves it
// until the script moves it, so the reset changes nothing here.
void MouseReset() {}

uint8_t MouseCol() { return machine->mouse_col; }
uint8_t MouseRow() { return machine->mouse_row; }
bool MouseLeft() { return machine->left; }
bool MouseRight() { return machine->right; }

void IdlePass() {
  vc::Bookkeeping quiet;
  ++machine->result->idle_passes;
  const auto& events = *machine->events;
  if (machine->next_event >= events.size()) {
    vc::StopRunaway(machine->result->script_ran_out);
    return;
  }
  if (events[machine->next_event].at_us > machine->now_us) machine->now_us = events[machine->next_event].at_us;
  vc::ApplyDueEvents();
}

void CursorMoved(uint8_t, uint8_t) {}

void FrameComplete(int16_t pos) {
  if (machine == &vc::idle_machine) return;
  vc::Bookkeeping quiet;
  machine->first_frame_drawn = true;
  machine->result->frames.push_back(vc::Frame{pos, machine->now_us, vc::CopyCells()});
  if (machine->result->frames.size() >= vc::kFrameLimit) {
    vc::StopRunaway(machine->result->frame_limit_hit);
  }
}

void WriteStandardOutput(uint8_t ch) {
  vc::Bookkeeping quiet;
  machine->result->standard_output.push_back(static_cast<char>(ch));
}

void RestoreMachine() { RemoveKeyboardHandler(); }

void ExitProcess(uint8_t code) {
  machine->result->exit_code = code;
  if (machine == &vc::idle_machine) std::abort();  // only a run can end
  std::longjmp(machine->exit_point, 1);
}

void* AllocateStorage(uint16_t size) {
  vc::Bookkeeping quiet;
  const int index = machine->allocation_index++;
  ++machine->result->allocations;
  if (machine->first_frame_drawn) ++machine->result->allocations_after_first_frame;
  if (index == machine->fail_allocation) return nullptr;
  void* block = std::malloc(size);
  if (block == nullptr) return nullptr;
  machine->blocks.emplace_back(block, index);
  return block;
}

void ReleaseStorage(void* block) {
  vc::Bookkeeping quiet;
  for (auto it = machine->blocks.begin(); it != machine->blocks.end(); ++it) {
    if (it->first == block) {
      machine->result->release_order.push_back(it->second);
      std::free(block);
      machine->blocks.erase(it);
      return;
    }
  }
  machine->result->release_order.push_back(-1);  // not a block of ours
}
