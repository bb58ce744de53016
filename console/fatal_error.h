// The fatal-error path through which an unrecoverable failure ends the
// program, and the run-time error codes it reports.
#pragma once

#include <stdint.h>

// The run-time error codes, as the message and the exit code give them, one
// for each failure (the manual lists them):
// - 101: the terminal took no more output (it is gone, or refuses it);
// - 200: division by zero (the indicator of a 12-line document);
// - 203: no storage for a line;
// - 204: a change to the terminal found no room for its undo, so it was
//   not sent;
// - 205: output found no room in its buffer, so none of it was sent.
inline constexpr uint16_t kErrorTerminalWrite = 101;
inline constexpr uint16_t kErrorDivisionByZero = 200;
inline constexpr uint16_t kErrorOutOfMemory = 203;
inline constexpr uint16_t kErrorUndoFull = 204;
inline constexpr uint16_t kErrorOutputOverflow = 205;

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
