// The fatal-error path through which an unrecoverable failure ends the
// program, and the run-time error codes it reports.
#pragma once

#include <stdint.h>

// The run-time error codes, as the message and the exit code give them.
inline constexpr uint16_t kErrorDivisionByZero = 200;
inline constexpr uint16_t kErrorOutOfMemory = 203;

// A code location as the message names it: a segment and an offset.
struct CodeLocation {
  uint16_t segment;
  uint16_t offset;
};

// Ends the program with run-time error code, named at the caller's code
// location. A platform operation: each backend defines it, reads where it
// was called from as that machine can, and hands on to EndWithRuntimeError.
[[noreturn]] void FatalError(uint16_t code);

// Puts the machine back, writes "Runtime error NNN at SSSS:OOOO." and a line
// end to standard output, and ends the process with code as its exit code.
[[noreturn]] void EndWithRuntimeError(uint16_t code, CodeLocation where);
