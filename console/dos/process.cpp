// The process: DOS standard output for the fatal-error message, the machine
// put back on the way out, the end through DOS, and the line storage from
// the heap in the program's own segment.
#include "console/dos/bios.h"
#include "console/dos/hardware_cursor.h"
#include "console/dos/memory_layout.h"
#include "console/fatal_error.h"
#include "console/heap_arena.h"
#include "console/platform.h"

namespace {

HeapArena heap;
bool heap_attached;

HeapArena& Heap() {
  if (!heap_attached) {
    // Between the zeroed data and the stack; empty if they meet.
    heap.Attach(__bss_end, reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(g_stack_bottom)));
    heap_attached = true;
  }
  return heap;
}

}  // namespace

// A .COM program runs in one segment: the location is CS and the offset of
// the call.
__attribute__((noinline)) void FatalError(uint16_t code) {
  CodeLocation where;
  asm("movw %%cs, %0" : "=r"(where.segment));
  where.offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
  EndWithRuntimeError(code, where);
}

void WriteStandardOutput(uint8_t ch) { bios::DirectOutput(ch); }

// The fatal-error path has given the cursor shape back already; interrupt 9
// is what remains, and the hardware cursor is put where the text device
// left it, as the message is written at the cursor.
void RestoreMachine() {
  RemoveKeyboardHandler();
  PlaceHardwareCursor();
}

// DOS goes on at the hardware cursor: after the farewell, column 1 of row 3.
void ExitProcess(uint8_t code) {
  PlaceHardwareCursor();
  bios::Terminate(code);
}

void* AllocateStorage(uint16_t size) { return Heap().Allocate(size); }

void ReleaseStorage(void* block) { Heap().Release(block); }
