// The platform's process: the fatal-error message's standard output, the
// machine given back, and the end with an exit code.
#pragma once

#include <stdint.h>

// Writes one character of the fatal-error message to standard output.
void WriteStandardOutput(uint8_t ch);

// Gives back everything that must be put back on any way out but the
// orderly one (the keyboard, a terminal's modes), before the message; the
// fatal-error path has given the cursor shape back just before.
void RestoreMachine();

// Ends the process with the exit code. On a hosted backend this is also the
// moment the last screen (the farewell) is presented.
[[noreturn]] void ExitProcess(uint8_t code);
