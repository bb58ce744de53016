/*
 * Compares a pty run with the state recorded before it: ExpectEscEnds drives the run to its exit,
 * then applies both restore checks to what it left.
 */
#include "esc_ends.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "console/terminal/terminal_modes.h"

namespace e2e {

void ExpectModesAsBefore(const PtyRun& run, const termios& modes) {
  EXPECT_EQ(modes.c_lflag, run.modes_before().c_lflag);
  EXPECT_EQ(modes.c_iflag, run.modes_before().c_iflag);
  EXPECT_EQ(modes.c_oflag, run.modes_before().c_oflag);
}

void ExpectModesAsFound(const PtyRun& run) {
  for (const term::TerminalMode& mode : term::kTerminalModes) {
    // The undo's result is the default and a listed state overrides it: a mode listed as 1 is
    // expected set, with any other number reset.
    bool found = mode.by_undo == term::Sent::kSet;
    for (const auto& [number, state] : run.kind().mode_states) {
      if (number == mode.number) found = state == 1;
    }
    EXPECT_EQ(run.screen().Mode(mode.number), found) << "mode " << mode.number;
  }
}

void ExpectModesAsSet(const PtyRun& run) {
  for (const term::TerminalMode& mode : term::kTerminalModes) {
    if (mode.at_start == term::Sent::kNothing) continue;
    EXPECT_EQ(run.screen().Mode(mode.number), mode.at_start == term::Sent::kSet) << "mode " << mode.number;
  }
}

void ExpectEscEnds(PtyRun& run, const std::string& bytes) {
  run.Send(bytes);
  int status = 0;
  // The status means nothing until the wait succeeds, and WEXITSTATUS holds only after a normal
  // exit, so both are asserts.
  ASSERT_TRUE(run.Wait(&status)) << "Esc did not end the reader";
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectModesAsBefore(run, run.modes_at_end());
  ExpectModesAsFound(run);
  EXPECT_EQ(run.left_for_shell(), "");
}

}  // namespace e2e
