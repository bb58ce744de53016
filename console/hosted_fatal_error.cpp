// The fatal-error operation of the hosted backends (the terminal, the
// window and the virtual console): the caller's code location is its return
// address, named by its two low 16-bit halves.
#include <stdint.h>

#include "console/fatal_error.h"

__attribute__((noinline)) void FatalError(uint16_t code) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  EndWithRuntimeError(code,
                      CodeLocation{static_cast<uint16_t>(address >> 16), static_cast<uint16_t>(address)});
}
