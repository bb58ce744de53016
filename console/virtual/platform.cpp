// The platform operations on the virtual console: a virtual clock, the
// scripted input and a log of every frame, pause and request, for tests.
#include "console/platform.h"

#include <csetjmp>
#include <cstdlib>

#include "console/cell_store.h"
#include "console/refresh_clock.h"
#include "console/text_device.h"
#include "console/virtual/machine.h"

using vc::machine;

void InitTextScreen() { TextDeviceStartBlank(kDosScreenAttr); }

void WaitRetrace() {
  // Drawing takes no virtual time and a pause or a jump to an event rests
  // the clock, so every wait takes the next refresh after now, as on the
  // PC; the deadline is rounded up to the microsecond.
  machine->in_frame = true;
  const RefreshClock::Wait wait = machine->clock.Next(static_cast<int64_t>(machine->now_us * kNanosPerMicro));
  const uint64_t deadline_us = static_cast<uint64_t>(wait.deadline_us());
  if (deadline_us > machine->now_us) machine->now_us = deadline_us;
  vc::ApplyDueEvents();
}

void Pause(uint16_t ms) {
  {
    vc::Bookkeeping quiet;
    machine->result->pauses.push_back(vc::PauseShot{ms, machine->now_us, vc::CopyCells()});
  }
  machine->now_us += static_cast<uint64_t>(ms) * 1000;
  machine->clock.Rest();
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

uint8_t MouseCol() {
  if (!machine->in_frame) {
    // The first reading of a pass.
    ++machine->result->passes;
    if (!machine->pass_started) ++machine->result->unstarted_passes;
    machine->pass_started = false;
  }
  return machine->mouse.col;
}
uint8_t MouseRow() { return machine->mouse.row; }
bool MouseLeft() { return machine->mouse.left; }
bool MouseRight() { return machine->mouse.right; }
int8_t MouseWheel() { return TakeWheelNotch(machine->mouse.wheel); }

void StartPass() {
  ++machine->result->pass_starts;
  machine->pass_started = true;
}

void IdlePass() {
  vc::Bookkeeping quiet;
  ++machine->result->idle_passes;
  machine->clock.Rest();
  const auto& events = *machine->events;
  if (machine->next_event >= events.size()) {
    vc::StopRunaway(machine->result->script_ran_out);
    return;
  }
  if (events[machine->next_event].at_us > machine->now_us)
    machine->now_us = events[machine->next_event].at_us;
  vc::ApplyDueEvents();
}

void CursorMoved(uint8_t, uint8_t) {}

void FrameComplete(int16_t pos) {
  machine->in_frame = false;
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
