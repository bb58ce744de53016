// The reader on a pty under trouble: Esc pressed amid other input or
// inside an unfinished paste or string, a stop and a continue under a
// job-control shell, a terminal that answers late, one that stalls, one
// that takes the keyboard protocol's push but not its flags. Whatever
// happens, Esc ends the reader, the terminal comes back as it was, and
// nothing typed or answered is left for the shell.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "esc_ends.h"
#include "pty_run.h"

namespace {

using e2e::ExpectEscEnds;
using e2e::ExpectModesAsBefore;
using e2e::ExpectModesAsFound;
using e2e::PtyRun;
using e2e::TerminalKind;

TEST(TerminalTroubleEndToEnd, EscEndsTheReaderWhateverFollowsItAtOnce) {
  // The terminal writes Esc and the next report together: the pointer moving
  // while Esc is pressed, Down autorepeating, an X10 report.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a pointer move", "\x1b\x1b[<35;10;10M\x1b[<35;11;10M"},
      {"an autorepeat", "\x1b[B\x1b\x1b[B\x1b[B"},
      {"an x10 report", "\x1b\x1b[M#!!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run({}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
    ASSERT_NO_FATAL_FAILURE(ExpectEscEnds(run, c.bytes));
  }
}

// Milliseconds from sending `bytes` to the reader's end, which must be a
// clean one; -1 when it does not end.
double MsToEnd(PtyRun& run, const std::string& bytes) {
  const auto sent = std::chrono::steady_clock::now();
  run.Send(bytes);
  if (!run.PumpUntil([&] { return run.Ended(); })) return -1;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
  int status = 0;
  if (!run.Wait(&status)) return -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return ms;
}

TEST(TerminalTroubleEndToEnd, EscTypedRightAfterOrBeforeAnotherKeyEndsTheReaderAtOnce) {
  // On a local pty, bytes that come together say nothing of a link that
  // cuts: Down then Esc typed quickly is a plain Esc (a lone ESC's short
  // wait, not a cut one's 400 ms), and so is an Esc after a burst of
  // pointer motion or a paste whose 512th byte is an ESC. Esc with another
  // key just after it is Esc at once.
  std::string motion;
  while (motion.size() < 700) motion += "\x1b[<35;" + std::to_string(10 + motion.size() % 60) + ";7M";
  motion.resize(511, ' ');
  motion += "\x1b[<35;41;13M";  // back on the start cell
  motion.resize(727, ' ');
  std::string paste = "\x1b[200~" + std::string(505, 'p') + "\x1b[201~";
  paste.resize(517, 'q');
  const struct {
    const char* what;
    std::string before;  // sent first, with time to be taken in
    std::string bytes;   // Esc among them
  } cases[] = {
      {"down then esc, one write", "", "\x1bOB\x1b"},
      {"esc after motion with an esc at byte 512", motion, "\x1b"},
      {"esc after a paste with an esc at byte 512", paste, "\x1b"},
      {"esc then a letter", "", "\x1bq"},
      {"esc then enter", "", "\x1b\r"},
      {"esc then space", "", "\x1b "},
      {"esc then tab", "", "\x1b\t"},
      {"esc then backspace", "", "\x1b\x7f"},
      {"esc then ctrl-a", "", "\x1b\x01"},
      {"esc then e-acute", "", "\x1b\xc3\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run({}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1 && !run.answers_pending(); }));
    if (!c.before.empty()) {
      run.Send(c.before);
      run.Settle(200);
      ASSERT_FALSE(run.Ended());
    }
    const double ms = MsToEnd(run, c.bytes);
    ASSERT_GE(ms, 0) << "Esc did not end the reader";
    // Far below the 400 ms an ESC waits on a link that cuts.
    EXPECT_LT(ms, 300) << "Esc took " << ms << " ms";
    ExpectModesAsBefore(run, run.modes_at_end());
    ExpectModesAsFound(run);
    EXPECT_EQ(run.left_for_shell(), "");
  }
}

TEST(TerminalTroubleEndToEnd, OneEscEndsTheReaderAfterAnUnfinishedPasteOrString) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a paste that never ends", "\x1b[200~some pasted text"},
      {"a paste cut inside its end marker", "\x1b[200~text\x1b[20"},
      {"an osc string", "\x1b]0;a title"},
      {"a dcs string", "\x1bP1+r5247"},
      {"alt+[ then m", "\x1b[M"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run({}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
    run.Send(c.bytes);
    run.Settle(200);
    ASSERT_NO_FATAL_FAILURE(ExpectEscEnds(run, "\x1b"));
  }
}

TEST(TerminalTroubleEndToEnd, AStopGivesTheTerminalBackAndTheContinueTakesItAgain) {
  // The reader as the foreground job of a job-control shell, stopped from
  // outside (SIGTSTP, which it catches, or SIGSTOP, which it cannot), then
  // brought back with fg. The terminal speaks the keyboard protocol, so the
  // push is part of what is given back and taken again.
  for (int sig : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(strsignal(sig));
    PtyRun run({.protocol = true}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1 && run.protocol_depth() == 1; }));
    ASSERT_EQ(kill(run.reader_pid(), sig), 0);
    ASSERT_TRUE(run.WaitStopped()) << "the reader did not stop";
    run.Settle(100);
    if (sig == SIGTSTP) {
      // Given back before it stopped: the shell's own modes and screen.
      ExpectModesAsBefore(run, run.modes_at_stop());
      ExpectModesAsFound(run);
      EXPECT_EQ(run.protocol_depth(), 0u);
    }
    run.Continue();
    // Taken again: raw mode, every mode, the push once, the page repainted
    // over what the shell wrote.
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; })) << "the page was not repainted";
    run.Settle(100);
    EXPECT_EQ(run.Modes().c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode again";
    e2e::ExpectModesAsSet(run);
    EXPECT_EQ(run.protocol_depth(), 1u);
    // Keys act again, and Esc still ends it.
    run.Send("\x1b[B\x1b[1;1:3B");
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 2; }));
    run.Send("\x1b[27u\x1b[27;1:3u");
    int status = 0;
    ASSERT_TRUE(run.Wait(&status));
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectModesAsBefore(run, run.modes_at_end());
    ExpectModesAsFound(run);
    EXPECT_EQ(run.protocol_depth(), 0u);
    EXPECT_EQ(run.left_for_shell(), "");
  }
}

TEST(TerminalTroubleEndToEnd, ContinuedInTheBackgroundItLeavesTheTerminalAlone) {
  // Stopped, then bg: the shell keeps the terminal, so the reader draws
  // nothing and stops again when it reads; fg then takes the terminal again.
  PtyRun run({}, PtyRun::Launch::UnderShell);
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
  run.Send("\x1b[F");  // End: a glide, so there is something to draw
  ASSERT_EQ(kill(run.reader_pid(), SIGTSTP), 0);
  ASSERT_TRUE(run.WaitStopped());
  run.Settle(100);
  const size_t shown = run.output().size();
  run.ContinueInBackground();
  ASSERT_TRUE(run.WaitStopped()) << "the reader did not stop for the terminal";
  run.Settle(100);
  // Only the shell's own notice of the stop, no sequence of the reader's.
  EXPECT_EQ(run.output().find('\x1b', shown), std::string::npos)
      << "the reader wrote to the shell's terminal: " << run.output().substr(shown);
  ExpectModesAsFound(run);
  run.Continue();
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() != 0; })) << "the page was not repainted";
  EXPECT_EQ(run.Modes().c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode again";
  ASSERT_NO_FATAL_FAILURE(ExpectEscEnds(run, "\x1b"));
}

TEST(TerminalTroubleEndToEnd, LateAnswersAreWaitedForAtExit) {
  // A slow link: every answer comes back 1.5 s after its query, and the
  // user quits as soon as the page shows.
  for (bool protocol : {false, true}) {
    SCOPED_TRACE(protocol ? "keyboard protocol" : "legacy");
    PtyRun run({.protocol = protocol, .answer_delay_ms = 1500}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
    ASSERT_TRUE(run.answers_pending()) << "the page came before the answers, as on a slow link";
    ASSERT_NO_FATAL_FAILURE(ExpectEscEnds(run, "\x1b"));
  }
}

TEST(TerminalTroubleEndToEnd, EscBeforeTheProtocolsAnswerPushesNothing) {
  // A slow link: the answers come 1 s after their queries, and Esc, pressed
  // as soon as the page shows, reaches the reader with them. The keyboard
  // protocol is then not pushed, so no second round trip is waited for.
  PtyRun run({.protocol = true, .answer_delay_ms = 1000}, PtyRun::Launch::UnderShell);
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
  ASSERT_TRUE(run.answers_pending()) << "the page came before the answers, as on a slow link";
  ASSERT_NO_FATAL_FAILURE(ExpectEscEnds(run, "\x1b"));
  EXPECT_EQ(run.output().find("\x1b[>11u"), std::string::npos) << "the protocol was pushed after Esc";
  EXPECT_EQ(run.protocol_depth(), 0u);
}

TEST(TerminalTroubleEndToEnd, ASignalEndsTheReaderOnAStalledTerminalAndDropsTypedKeys) {
  // The terminal stops reading (a stalled link) while the reader has a
  // repaint to send; keys typed then stay unread. Then one or two ending
  // signals.
  const struct {
    const char* what;
    std::vector<int> signals;
  } cases[] = {
      {"SIGTERM", {SIGTERM}},
      {"SIGTERM twice", {SIGTERM, SIGTERM}},
      {"SIGHUP then SIGINT", {SIGHUP, SIGINT}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run({}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
    // The terminal stops reading, and a resize makes the reader repaint: it
    // now waits to write, and reads no input meanwhile.
    run.StopReading();
    winsize ws = {};
    ws.ws_col = 81;
    ws.ws_row = 25;
    ioctl(run.master(), TIOCSWINSZ, &ws);
    usleep(100000);
    run.Send("typed\x1b[B");
    usleep(50000);
    // A second signal comes while the first one's handler waits on the
    // terminal, and ends the process itself.
    for (int sig : c.signals) {
      ASSERT_EQ(kill(run.reader_pid(), sig), 0);
      usleep(200000);
    }
    int status = 0;
    // Generous for a loaded machine; the signal path gives up after 1 s.
    ASSERT_TRUE(run.WaitGone(&status, 10)) << "the reader hangs on the stalled terminal";
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signals.back()) << "the signal's default action";
    ExpectModesAsBefore(run, run.modes_at_end());
    ASSERT_TRUE(run.CollectLeftInput());
    EXPECT_EQ(run.left_for_shell(), "") << "keys typed before the signal reached the shell";
  }
}

TEST(TerminalTroubleEndToEnd, ATerminalThatTakesThePushButNotTheFlagsGetsTheLegacyPath) {
  // It answers the protocol query, so the flags are pushed; asked again it
  // says none are in force, and it sends a plain press with no release.
  PtyRun run({.protocol = true, .keeps_flags = false}, PtyRun::Launch::UnderShell);
  ASSERT_TRUE(run.PumpUntil([&] { return run.output().find("\x1b[>11u") != std::string::npos; }));
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
  run.Settle(300);
  run.Send("\x1b[B");
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 2; }));
  run.Settle(500);
  EXPECT_EQ(run.ShownTop(), 2) << "one press is one step";
  ASSERT_NO_FATAL_FAILURE(ExpectEscEnds(run, "\x1b"));
}

TEST(TerminalTroubleEndToEnd, TheFatalMessageReachesTheTerminalWithOneLineEnd) {
  // No storage for the lines: error 203. The message is written once the
  // terminal is back in its own modes, which add the carriage return to the
  // line feed themselves.
  PtyRun run({}, PtyRun::Launch::UnderShell, 80, 25, {}, QUILLMOR_STORAGE_FAILS_PROGRAM);
  int status = 0;
  ASSERT_TRUE(run.Wait(&status));
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 203);
  const std::string& out = run.output();
  const size_t message = out.find("Runtime error");
  ASSERT_NE(message, std::string::npos) << out;
  EXPECT_TRUE(std::regex_match(out.substr(message),
                               std::regex(R"(Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)")))
      << out.substr(message);
  EXPECT_GT(message, out.rfind("\x1b[?1049l")) << "written after the terminal was given back";
  ExpectModesAsBefore(run, run.modes_at_end());
  ExpectModesAsFound(run);
  EXPECT_EQ(run.left_for_shell(), "");
}

}  // namespace
