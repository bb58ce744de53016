// The fatal-error path through which an unrecoverable failure ends the
// program.
#pragma once

#include <stdint.h>

// Puts the machine back, writes "Runtime error NNN at SSSS:OOOO." and a line
// end to standard output, and ends the process with code as its exit code.
// The code location is the caller's.
[[noreturn]] void FatalError(uint16_t code);
