// The keyboard protocol path on a pty: a harness answers the reader's
// query as a terminal with the protocol does, then sends press, repeat and
// release events, and follows the screen through a model terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>

#include <string>

#include "document/issue_text.h"
#include "esc_ends.h"
#include "pty_run.h"

namespace {

using e2e::PtyRun;

const int kMaxTop = kBuiltInIssue.line_count - 12;  // the issue's last top line

TEST(TerminalKeyboardProtocolEndToEnd, HeldKeysRepeatsReleasesAndKeypadCodes) {
  PtyRun run({.protocol = true});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.PumpUntil([&] { return run.output().find("\x1b[>11u") != std::string::npos; }))
      << "the protocol's flags were not pushed";
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
  // The first frame goes out before the terminal's answers; the answer to
  // the capability request brings a repaint in the VGA palette.
  EXPECT_TRUE(run.PumpUntil([&] { return run.output().find("38;2;") != std::string::npos; }))
      << "the VGA palette in 24-bit colour";

  // One press held: the view moves on every tick until the release.
  run.Send("\x1b[B");
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() >= 10; }))
      << "a held key moves the view again and again";
  run.Send("\x1b[1;1:3B");
  run.Settle();
  const int held_to = run.ShownTop();
  ASSERT_GE(held_to, 10);
  EXPECT_FALSE(run.Pump(300)) << "nothing moves after the release";

  // A press and its release in one read: exactly one step.
  run.Send("\x1b[B\x1b[1;1:3B");
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == held_to + 1; }));
  run.Settle();
  EXPECT_EQ(run.ShownTop(), held_to + 1);

  // The keypad's 8 with Num Lock (lock bit in the modifiers): Up while held.
  const int before_keypad = run.ShownTop();
  run.Send("\x1b[57407;129u");
  ASSERT_TRUE(run.PumpUntil([&] {
    const int top = run.ShownTop();
    return top != 0 && top <= before_keypad - 3;
  }));
  run.Send("\x1b[57407;129:3u");
  run.Settle();
  EXPECT_LT(run.ShownTop(), before_keypad);

  // End with a repeat, then its release: the glide goes to the end.
  run.Send("\x1b[1;1:1F\x1b[1;1:2F");
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == kMaxTop; }));
  run.Send("\x1b[1;1:3F");
  // Home on the keypad without Num Lock, press and release.
  run.Send("\x1b[57423u");
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
  run.Send("\x1b[57423;1:3u");
  run.Settle();
  EXPECT_EQ(run.ShownTop(), 1);

  // Esc as the protocol reports it ends the run; the exit waits for its
  // release, which would otherwise reach the shell as text.
  run.Send("\x1b[27u");
  ASSERT_FALSE(run.Pump(200)) << "nothing is undone before Esc is released";
  run.Send("\x1b[27;1:3u");
  int status = 0;
  ASSERT_TRUE(run.Wait(&status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string& out = run.output();
  const size_t pop = out.rfind("\x1b[<u");
  const size_t leave = out.rfind("\x1b[?1049l");
  ASSERT_NE(pop, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_LT(pop, leave) << "the protocol is popped on the alternate screen";
  EXPECT_TRUE(run.screen().errors().empty()) << run.screen().errors().front();
  e2e::ExpectModesAsFound(run);
  const termios after = run.Modes();
  EXPECT_EQ(after.c_lflag, run.modes_before().c_lflag);
  EXPECT_EQ(after.c_iflag, run.modes_before().c_iflag);
  EXPECT_EQ(after.c_oflag, run.modes_before().c_oflag);
}

TEST(TerminalKeyboardProtocolEndToEnd, WithoutAnAnswerTheLegacyPathIsTaken) {
  // A terminal that answers only the attributes request: no push, and a
  // legacy press is one step; its colours are the sixteen ANSI ones unless
  // COLORTERM announces 24-bit colour.
  for (const char* colorterm : {static_cast<const char*>(nullptr), "truecolor"}) {
    SCOPED_TRACE(colorterm ? colorterm : "COLORTERM not set");
    const auto set_colorterm = [colorterm] {
      if (colorterm != nullptr) {
        setenv("COLORTERM", colorterm, 1);
      } else {
        unsetenv("COLORTERM");
      }
    };
    PtyRun run({}, PtyRun::Launch::Alone, 80, 25, set_colorterm);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
    run.Send("\x1b[B");
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 2; }));
    run.Settle();
    EXPECT_EQ(run.ShownTop(), 2);
    run.Send("\x1b");
    int status = 0;
    ASSERT_TRUE(run.Wait(&status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.output().find("\x1b[>11u"), std::string::npos);
    EXPECT_EQ(run.output().find("38;2;") != std::string::npos, colorterm != nullptr);
    EXPECT_EQ(run.output().find("\x1bP+q") == std::string::npos, colorterm != nullptr)
        << "the capability request is sent only where COLORTERM says nothing";
  }
}

TEST(TerminalKeyboardProtocolEndToEnd, AHangUpEndsTheReaderAtOnce) {
  PtyRun run({.protocol = true});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
  run.HangUp();
  int status = 0;
  // Generous for a loaded machine; the reader itself ends at once.
  ASSERT_TRUE(run.WaitGone(&status, 10)) << "the reader did not end after the hang-up";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
}

}  // namespace
