/*
 * Ends a reader on a pty, waits for its exit, and only then compares the terminal's state with the
 * one before it.
 */
#include "esc_ends.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace e2e {

void ExpectModesAsBefore(const PtyRun& run, const termios& modes) {
  EXPECT_EQ(modes.c_lflag, run.modes_before().c_lflag);
  EXPECT_EQ(modes.c_iflag, run.modes_before().c_iflag);
  EXPECT_EQ(modes.c_oflag, run.modes_before().c_oflag);
}

void ExpectScreenModesOff(const PtyRun& run, std::span<const int> screen_modes) {
  for (int mode : screen_modes) EXPECT_FALSE(run.screen().Mode(mode)) << "mode " << mode;
  EXPECT_FALSE(run.screen().keypad_application());
}

void ExpectEscEnds(PtyRun& run, const std::string& bytes, std::span<const int> screen_modes) {
  run.Send(bytes);
  int status = 0;
  ASSERT_TRUE(run.Wait(&status)) << "Esc did not end the reader";
  // A reader killed by a signal has no exit code to read, and the assertion returns here before
  // the modes are compared.
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectModesAsBefore(run, run.modes_at_end());
  ExpectScreenModesOff(run, screen_modes);
}

}  // namespace e2e
