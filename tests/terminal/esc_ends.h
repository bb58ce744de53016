// Checks for the end-to-end tests on a pty that end the reader with Esc:
// the reader ends cleanly and the terminal is left as it was.
#pragma once

#include <termios.h>

#include <span>
#include <string>

#include "pty_run.h"

namespace e2e {

// The tty modes a program can change, in `modes`, are as they were before
// the reader.
void ExpectModesAsBefore(const PtyRun& run, const termios& modes);

// Each of `screen_modes` and the keypad's application mode is off again.
void ExpectScreenModesOff(const PtyRun& run, std::span<const int> screen_modes);

// Sends `bytes` (Esc at the end); the reader must end with exit code 0,
// leaving the tty modes as before and `screen_modes` off.
void ExpectEscEnds(PtyRun& run, const std::string& bytes, std::span<const int> screen_modes);

}  // namespace e2e
