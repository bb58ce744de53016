#include "app/fatal_error.h"

#include "console/platform.h"

namespace {

void WriteString(const char* s) {
  while (*s != '\0') WriteStandardOutput(static_cast<uint8_t>(*s++));
}

void WriteHex4(uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    const uint8_t digit = (value >> shift) & 0xF;
    WriteStandardOutput(static_cast<uint8_t>(digit < 10 ? '0' + digit : 'A' + digit - 10));
  }
}

// The caller's code location as a segment and an offset.
struct CodeLocation {
  uint16_t segment;
  uint16_t offset;
};

}  // namespace

__attribute__((noinline)) void FatalError(uint16_t code) {
  CodeLocation where{};
#if defined(__wasm__)
  // WebAssembly code cannot read its return address: the location names
  // this routine instead, by its slot in the module's function table, in
  // the one segment that a module's code has.
  where.offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&FatalError));
#else
  const uintptr_t address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
#if defined(QUILLMOR_DOS)
  // A .COM program runs in one segment: the location is CS and the offset of
  // the call.
  asm("movw %%cs, %0" : "=r"(where.segment));
  where.offset = static_cast<uint16_t>(address);
#else
  where.segment = static_cast<uint16_t>(address >> 16);
  where.offset = static_cast<uint16_t>(address);
#endif
#endif

  // Give back what StartUp took: the cursor shape, then (with everything
  // else the backend changed) the keyboard.
  const uint16_t shape = CursorShapeAtStart();
  SetCursorShape(static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape));
  RestoreMachine();
  WriteString("Runtime error ");
  WriteStandardOutput(static_cast<uint8_t>('0' + code / 100 % 10));
  WriteStandardOutput(static_cast<uint8_t>('0' + code / 10 % 10));
  WriteStandardOutput(static_cast<uint8_t>('0' + code % 10));
  WriteString(" at ");
  WriteHex4(where.segment);
  WriteStandardOutput(':');
  WriteHex4(where.offset);
  WriteString(".\r\n");
  ExitProcess(static_cast<uint8_t>(code));
}
