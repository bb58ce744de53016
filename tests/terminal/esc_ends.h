// Checks for the end-to-end tests on a pty that end the reader with Esc:
// the reader ends cleanly and the terminal is left as it was.
#pragma once

#include <termios.h>

#include <string>

#include "pty_run.h"

namespace e2e {

// The tty modes a program can change, in `modes`, are as they were before
// the reader.
void ExpectModesAsBefore(const PtyRun& run, const termios& modes);

// Every mode of the reader's table is as the terminal had it before the
// reader: as the run's terminal kind says it was (its mode_states), every
// other one as the undo leaves it, which for the harness's terminal is as
// it started (the cursor shown, auto-wrap on, every other mode off).
void ExpectModesAsFound(const PtyRun& run);

// While the reader runs: every mode the start sets or resets is so.
void ExpectModesAsSet(const PtyRun& run);

// Sends `bytes` (Esc at the end); the reader must end with exit code 0,
// leaving the tty modes and every mode as before, and nothing for the shell
// to read.
void ExpectEscEnds(PtyRun& run, const std::string& bytes);

}  // namespace e2e
