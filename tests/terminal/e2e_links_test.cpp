// The reader where people run it: over links that delay and cut bytes, as a
// background job, beside xterm's long answer, with pastes longer than
// 64 KiB, with focus moving away, in GNU screen with its defaults, on a
// narrow terminal at exit, with TERM=dumb, and as a job left behind by its
// shell. On a pty played by the test (under a job-control shell), and in
// tmux.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "app/virtual_run.h"
#include "esc_ends.h"
#include "orphaned_group.h"
#include "pty_run.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/runs.h"
#include "support/temp_folder.h"
#include "tmux_pane.h"

namespace {

using e2e::ExpectModesAsBefore;
using e2e::PtyRun;
using e2e::TerminalKind;
using e2e::TmuxPane;
using vc::Key;

const std::string kProgram = QUILLMOR_TERMINAL_PROGRAM;
const std::string kFarewell1 = "You lame LOOSER, get the hell back in, you are my slave!!!";
const std::string kFarewell2 = "                    -Quillmor.....";

using e2e::ExpectEscEnds;
using e2e::ExpectModesAsFound;

// Pumps for at least `ms`, whatever comes meanwhile.
void PumpFor(PtyRun& run, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  run.PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, ms / 1000.0 + 5);
}

TEST(TerminalLinksEndToEnd, StartUpAnswersAByteAtATimeDoNotEndTheReader) {
  // Every answer comes a byte per 70 ms: each ESC of an answer stands alone
  // longer than a local terminal ever leaves it.
  for (bool protocol : {false, true}) {
    SCOPED_TRACE(protocol ? "keyboard protocol" : "legacy");
    PtyRun run({.protocol = protocol, .answer_byte_gap_ms = 70}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1 && !run.answers_pending(); }, 30));
    PumpFor(run, 800);
    ASSERT_FALSE(run.Ended()) << "the reader ended by itself";
    EXPECT_EQ(run.ShownTop(), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectEscEnds(run, "\x1b"));
    EXPECT_EQ(run.left_for_shell(), "");
  }
}

TEST(TerminalLinksEndToEnd, ReportsCutAfterTheirEscDoNotEndTheReader) {
  // A link that delivers in bursts 80 ms and more apart, cut anywhere: a
  // stream of pointer moves cut every seven bytes (so some bursts end just
  // after an ESC, once earlier bursts have shown the link cuts), and on a
  // link whose answers come 120 ms late (so it is known to delay from the
  // start) a key and a click cut just after their ESC.
  std::string moves;
  for (int i = 0; i < 40; ++i)
    moves += "\x1b[<35;" + std::to_string(20 + i) + ";" + std::to_string(5 + i % 9) + "M";
  moves += "\x1b[<35;41;13M";  // back on the start cell
  std::vector<std::string> motion_bursts;
  for (size_t at = 0; at < moves.size(); at += 7) motion_bursts.push_back(moves.substr(at, 7));
  const struct {
    const char* what;
    std::vector<std::string> bursts;
    int gap_ms;
    int top;  // shown at the end
    int answer_delay_ms;
  } cases[] = {
      {"pointer moves", motion_bursts, 80, 1, 0},
      {"keys", {"\x1b[B\x1b", "[B"}, 150, 3, 120},
      {"a click on the footer",
       {"\x1b[<35;41;13M\x1b", "[<0;41;25M\x1b[<0;41;25m\x1b", "[<35;41;13M"},
       150,
       2,
       120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run({.answer_delay_ms = c.answer_delay_ms}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1 && !run.answers_pending(); }));
    run.Settle(100);
    for (const std::string& burst : c.bursts) {
      run.Send(burst);
      PumpFor(run, c.gap_ms);
    }
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == c.top || run.Ended(); })) << run.ShownTop();
    PumpFor(run, 600);
    ASSERT_FALSE(run.Ended()) << "the reader ended by itself";
    EXPECT_EQ(run.ShownTop(), c.top);
    // Esc still ends it, now that the link is known to cut.
    ASSERT_NO_FATAL_FAILURE(ExpectEscEnds(run, "\x1b"));
    EXPECT_EQ(run.left_for_shell(), "");
  }
}

TEST(TerminalLinksEndToEnd, XtermsTwelveFieldAnswerIsTakenAsTheAttributes) {
  // Taken for the answer, it owes nothing more: a lone Esc is the key after
  // its short wait, and the "[B" half a second later is not its sequence.
  // (Still owed, the ESC would wait for the answer and make a Down key.)
  PtyRun run({.attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, PtyRun::Launch::UnderShell);
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1 && !run.answers_pending(); }));
  run.Send("\x1b");
  PumpFor(run, 500);
  if (!run.Ended()) run.Send("[B");
  int status = 0;
  ASSERT_TRUE(run.Wait(&status)) << "the Esc was taken for the start of a key";
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectModesAsFound(run);
}

TEST(TerminalLinksEndToEnd, APasteLongerThan64KiBDoesNothingAndEscEndsAnUnfinishedOne) {
  std::string paste = "\x1b[200~";
  paste.append(70000, 'x');
  paste += "\x1b[F\x1b\x1b";  // End, and Esc twice: pasted, so nothing
  paste.append(1000, 'y');
  for (bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "a paste with its end" : "a paste that never ends");
    PtyRun run({}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
    run.Send(finished ? paste + "\x1b[201~" : paste);
    PumpFor(run, 600);
    ASSERT_FALSE(run.Ended()) << "a pasted Esc ended the reader";
    EXPECT_EQ(run.ShownTop(), 1) << "a pasted key moved the page";
    ASSERT_NO_FATAL_FAILURE(ExpectEscEnds(run, "\x1b"));
  }
}

TEST(TerminalLinksEndToEnd, LosingTheFocusLetsGoOfAHeldKey) {
  // With the keyboard protocol a held key is held until its release; the
  // release of a key held as the focus goes to another window never comes.
  PtyRun run({.protocol = true}, PtyRun::Launch::UnderShell);
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1 && run.protocol_depth() == 1; }));
  run.Settle(200);
  EXPECT_TRUE(run.screen().Mode(1004)) << "focus reports asked for";
  run.Send("\x1b[B");  // Down pressed and held
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() >= 5; }));
  run.Send("\x1b[O");  // the focus goes
  run.Settle(300);
  const int top = run.ShownTop();
  ASSERT_GT(top, 0);
  PumpFor(run, 500);
  EXPECT_EQ(run.ShownTop(), top) << "the key is still held";
  EXPECT_LT(top, kBuiltInIssue.line_count - 12);
  // Focus back, and keys act again.
  run.Send("\x1b[I\x1b[B\x1b[1;1:3B");
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == top + 1; }));
  ASSERT_NO_FATAL_FAILURE(ExpectEscEnds(run, "\x1b[27u\x1b[27;1:3u"));
  EXPECT_EQ(run.protocol_depth(), 0u);
}

TEST(TerminalLinksEndToEnd, KeysThatCameTogetherAreEachOneStep) {
  // In one write, as a link that batches input delivers them: each tap is
  // a step, with the keyboard protocol too, and a press before the focus
  // goes counts before everything is let go.
  const std::string legacy_tap = "\x1bOB";
  const std::string exact_tap = "\x1b[B\x1b[1;1:3B";
  const struct {
    const char* what;
    bool protocol;
    std::string bytes;
    int top;
  } cases[] = {
      {"five taps", false, legacy_tap + legacy_tap + legacy_tap + legacy_tap + legacy_tap, 6},
      {"five taps with releases", true, exact_tap + exact_tap + exact_tap + exact_tap + exact_tap, 6},
      {"a press, then the focus out", false, "\x1bOB\x1b[O", 2},
      {"a press, then the focus out, with releases", true, "\x1b[B\x1b[O", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run({.protocol = c.protocol}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.PumpUntil([&] {
      return run.ShownTop() == 1 && !run.answers_pending() && run.protocol_depth() == (c.protocol ? 1u : 0u);
    }));
    run.Settle(200);
    run.Send(c.bytes);
    run.PumpUntil([&] { return run.ShownTop() == c.top; }, 5);
    run.Settle(300);
    EXPECT_EQ(run.ShownTop(), c.top);
    ExpectEscEnds(run, c.protocol ? "\x1b[I\x1b[27u\x1b[27;1:3u" : "\x1b");
  }
}

TEST(TerminalLinksEndToEnd, AnEndingSignalEndsABackgroundReaderAtOnce) {
  // Each way into the background; then kill %1 (the signal, and the
  // continue the shell sends with it to a stopped job).
  enum class Way { StartedInBackground, StoppedThenBg, SigstopThenBg };
  const struct {
    const char* what;
    Way way;
    int sig;
  } cases[] = {
      {"quillmor &, then SIGTERM", Way::StartedInBackground, SIGTERM},
      {"quillmor &, then SIGHUP", Way::StartedInBackground, SIGHUP},
      {"SIGTSTP and bg, then SIGTERM", Way::StoppedThenBg, SIGTERM},
      {"SIGTSTP and bg, then SIGINT", Way::StoppedThenBg, SIGINT},
      {"SIGSTOP and bg, then SIGTERM", Way::SigstopThenBg, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run({},
               c.way == Way::StartedInBackground ? PtyRun::Launch::InBackground : PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.started());
    if (c.way == Way::StartedInBackground) {
      ASSERT_TRUE(run.WaitStopped()) << "the reader did not stop for the terminal";
    } else {
      ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
      ASSERT_EQ(kill(run.reader_pid(), c.way == Way::StoppedThenBg ? SIGTSTP : SIGSTOP), 0);
      ASSERT_TRUE(run.WaitStopped());
      run.ContinueInBackground();
      ASSERT_TRUE(run.WaitStopped()) << "the reader did not stop for the terminal";
    }
    run.Settle(100);
    ASSERT_EQ(kill(run.reader_pid(), c.sig), 0);
    run.ContinueInBackground();
    int status = 0;
    ASSERT_TRUE(run.Wait(&status)) << "the reader did not end";
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.sig);
    ExpectModesAsBefore(run, run.modes_at_end());
    ExpectModesAsFound(run);
    if (c.way == Way::StartedInBackground) {
      EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << "it wrote to the shell's terminal";
    }
  }
}

TEST(TerminalLinksEndToEnd, ModesAreGivenBackAsFoundWhereTheTerminalSaysHowItFoundThem) {
  // Modes the user had, as the terminal answers the mode queries; each comes
  // back as found, and Esc ends the reader at once, also where the terminal
  // never answers the attributes request that ends the start-up queries.
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> mode_states;
    const char* attributes;
  } cases[] = {
      {"auto-wrap off, the cursor hidden, clicks reported", {{7, 2}, {25, 2}, {1000, 1}}, "\x1b[?62;22c"},
      {"X10 mouse, UTF-8, urxvt and SGR pixel reports",
       {{9, 1}, {1005, 1}, {1015, 1}, {1016, 1}},
       "\x1b[?62;22c"},
      {"the alternate screen, the keypad in application mode", {{1049, 1}, {66, 1}}, "\x1b[?62;22c"},
      {"no answer to the attributes request", {{7, 2}, {25, 2}, {1000, 1}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run({.attributes = c.attributes, .mode_states = c.mode_states}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
    run.Settle(100);
    const auto esc_at = std::chrono::steady_clock::now();
    run.Send("\x1b");
    int status = 0;
    ASSERT_TRUE(run.Wait(&status));
    const auto took = std::chrono::steady_clock::now() - esc_at;
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(took, std::chrono::seconds(1)) << "Esc waited for answers that were not coming";
    ExpectModesAsFound(run);
    ExpectModesAsBefore(run, run.modes_at_end());
  }
}

TEST(TerminalLinksEndToEnd, ASignalWhileItSitsIdleAfterTheAnswersGivesTheModesBackAsFound) {
  // A terminal that answers the mode queries and never the attributes
  // request: half a second after its last answer the modes found go into
  // the undo, while the reader sits idle with nothing typed. A signal a
  // while after that gives them back as found, not at their defaults.
  PtyRun run({.attributes = "", .mode_states = {{7, 2}, {25, 2}, {1000, 1}}}, PtyRun::Launch::UnderShell);
  ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; }));
  PumpFor(run, 1200);
  ASSERT_EQ(kill(run.reader_pid(), SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(run.Wait(&status)) << "the reader did not end";
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  ExpectModesAsFound(run);
  ExpectModesAsBefore(run, run.modes_at_end());
}

TEST(TerminalLinksEndToEnd, TheNumLockModeIsResetWhileItRunsOnlyWhereItWasFoundSet) {
  // xterm's mode 1035 set (its default) makes the keypad send digits with
  // Num Lock on: reset while the reader runs, set again at exit. Found
  // reset, or not known, it is never touched.
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> mode_states;
    bool changed;
  } cases[] = {
      {"found set", {{1035, 1}}, true},
      {"found reset", {{1035, 2}}, false},
      {"not answered", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run({.mode_states = c.mode_states}, PtyRun::Launch::UnderShell);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1 && !run.answers_pending(); }));
    run.Settle(200);
    if (c.changed) {
      EXPECT_FALSE(run.screen().Mode(1035)) << "reset while the reader runs";
      EXPECT_TRUE(run.screen().keypad_application());
      // The keypad's 8 with Num Lock on, in application form: Down's twin
      // moves the view.
      run.Send("\x1bOr");
      EXPECT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 2; }));
    }
    ExpectEscEnds(run, "\x1b");
    const std::string& out = run.output();
    if (c.changed) {
      EXPECT_TRUE(run.screen().Mode(1035)) << "set again at exit";
      EXPECT_GT(out.rfind("\x1b[?1035h"), out.rfind("\x1b[?1035l"));
    } else {
      EXPECT_EQ(out.find("\x1b[?1035h"), std::string::npos);
      EXPECT_EQ(out.find("\x1b[?1035l"), std::string::npos);
    }
  }
}

TEST(TerminalLinksEndToEnd, ATraceSaysWhyAKeyDidNothing) {
  // The keypad's 8 sent as a plain digit (Num Lock on where the terminal
  // cannot be asked otherwise), then Down, then Esc: the trace asked for on
  // the command line shows each, and what each pass made of it, without
  // the text typed.
  const support::TempFolder folder("quillmor-trace-");
  ASSERT_FALSE(folder.path().empty());
  const std::string trace = folder.File("trace");
  const std::string wrapper = folder.File("traced");
  std::ofstream(wrapper) << "#!/bin/sh\nexec " << support::ShellCommand({kProgram, "--trace", trace}) << "\n";
  ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
  {
    PtyRun run({}, PtyRun::Launch::UnderShell, 80, 25, {}, wrapper.c_str());
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1 && !run.answers_pending(); }));
    run.Settle(100);
    run.Send("8");
    run.Settle(100);
    run.Send("\x1b[B");
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 2; }));
    ExpectEscEnds(run, "\x1b");
  }
  std::ifstream in(trace);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* part :
       {" start   quillmor ", " event   answer: device attributes\n",
        " text    1 bytes of text, not written out (they do nothing): 1 digits\n", " decode  ESC [ B\n",
        " event   key down press\n", " pass    sees down, pointer 40,12; a tap down\n",
        " frame   top line 2\n", " decode  ESC  (alone for its wait: the Esc key)\n",
        " pass    sees esc, pointer 40,12\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "in\n" << text;
  }
  EXPECT_EQ(text.find("8\n"), std::string::npos) << "the digit itself is not written";
}

TEST(TerminalLinksEndToEnd, WithTermDumbItSaysSoAndChangesNothing) {
  PtyRun run({}, PtyRun::Launch::Alone, 80, 25, [] { setenv("TERM", "dumb", 1); });
  int status = 0;
  ASSERT_TRUE(run.Wait(&status));
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(run.output(), "quillmor: this terminal (TERM=dumb) cannot show the issue\r\n");
  ExpectModesAsBefore(run, run.Modes());
}

// The page is written in UTF-8 whatever the locale, and a terminal set up
// for the locale's other character set shows it wrong: such a locale gets
// one line after the farewell, and a UTF-8 one nothing.
TEST(TerminalLinksEndToEnd, ALocaleThatIsNotUtf8GetsANoteAfterTheFarewell) {
  const struct {
    const char* lc_all;
    const char* note;  // empty: none
  } cases[] = {{"C", "quillmor: LC_ALL=C is not UTF-8; if the page looked wrong, try LC_ALL=C.UTF-8\r\n"},
               {"C.UTF-8", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lc_all);
    PtyRun run({}, PtyRun::Launch::UnderShell, 80, 25, [&] { setenv("LC_ALL", c.lc_all, 1); });
    ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1 && !run.answers_pending(); }));
    ASSERT_NO_FATAL_FAILURE(ExpectEscEnds(run, "\x1b"));
    const std::string& out = run.output();
    const size_t farewell = out.rfind(kFarewell2);
    ASSERT_NE(farewell, std::string::npos) << "no farewell";
    const size_t note = out.find("quillmor: ");
    if (c.note[0] == '\0') {
      EXPECT_EQ(note, std::string::npos) << out.substr(note == std::string::npos ? 0 : note);
    } else {
      EXPECT_GT(note, farewell) << "the note comes after the farewell";
      EXPECT_EQ(out.substr(out.size() - std::string(c.note).size()), c.note);
    }
  }
}

TEST(TerminalLinksEndToEnd, AJobItsShellLeftBehindSaysItCannotTakeTheTerminal) {
  // A background job whose shell has gone: the terminal refuses it raw
  // mode. The reader says so in one line and changes nothing.
  support::Child session;
  termios before = {};
  const int master = support::StartOnPty(
      session, 80, 25,
      [] {
        _exit(e2e::RunInOrphanedGroup([] {
          const pid_t reader = fork();
          if (reader == 0) {
            execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
            _exit(127);
          }
          int status = 0;
          if (reader < 0 || waitpid(reader, &status, 0) != reader) return 126;
          return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }));
      },
      &before);
  ASSERT_GE(master, 0);
  ASSERT_TRUE(session.WaitExit(std::chrono::seconds(15)).has_value());
  EXPECT_EQ(session.exit_code(), 1);
  std::string out;
  char buffer[1024];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(out, "quillmor: cannot put the terminal in raw mode (Input/output error)\r\n")
      << "one line, and nothing sent to the terminal";
  termios after = {};
  tcgetattr(master, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  close(master);
}

// The farewell's rows as a terminal `cols` wide shows them: each line in
// pieces of the width, one after the other.
std::vector<std::string> WrappedFarewell(int cols) {
  std::vector<std::string> rows;
  for (const std::string& line : {kFarewell1, kFarewell2}) {
    for (size_t at = 0; at < line.size(); at += static_cast<size_t>(cols))
      rows.push_back(line.substr(at, cols));
  }
  return rows;
}

TEST(TerminalLinksEndToEnd, OnANarrowTerminalTheFarewellReadsWhole) {
  for (int cols : {57, 40, 20, 58}) {
    SCOPED_TRACE(cols);
    TmuxPane pane({kProgram});
    ASSERT_TRUE(pane.ready());
    pane.Start();
    ASSERT_TRUE(pane.WaitUntil([&] { return pane.ProgramPid() != 0; }));
    pane.Resize(cols, 25);
    ASSERT_TRUE(pane.WaitUntil([&] { return pane.Line(0).find("Quillmor needs") != std::string::npos; }));
    pane.SendKeys("Escape");
    int code = -1;
    ASSERT_TRUE(pane.WaitUntil([&] { return pane.Ended(&code); }));
    EXPECT_EQ(code, 0);
    const std::vector<std::string> want = WrappedFarewell(cols);
    for (size_t y = 0; y < want.size(); ++y) {
      std::string row = want[y];
      while (!row.empty() && row.back() == ' ') row.pop_back();  // as tmux shows a row
      EXPECT_EQ(pane.Line(static_cast<int>(y)), row) << "row " << y;
    }
    int cx = -1;
    int cy = -1;
    pane.Cursor(&cx, &cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, static_cast<int>(want.size()));
  }
}

TEST(TerminalLinksEndToEnd, InGnuScreenWithItsDefaultsThePageIsRight) {
  // screen as it comes erases in the terminal's default colours; the page
  // must still show its own colours in every cell. tmux runs screen.
  if (!support::OnPath("screen")) GTEST_SKIP() << "GNU screen is not installed";
  const support::TempFolder folder("quillmor-screen-");
  ASSERT_FALSE(folder.path().empty());
  // autodetach off: should the test end first, screen ends with tmux.
  std::ofstream(folder.File("screenrc")) << "startup_message off\nautodetach off\n";
  TmuxPane pane(
      {"env", "SCREENDIR=" + folder.File("sockets"), "screen", "-c", folder.File("screenrc"), kProgram});
  ASSERT_TRUE(pane.ready());
  pane.Start();
  const vc::Screen start = vc::Run(vc::Script().At(500).Tap(Key::Esc)).frames.back().cells;
  std::string diff;
  EXPECT_TRUE(pane.WaitForScreen(start, &diff)) << diff;
  // A scroll and a glide: the rows they bring in, and the blanks, right too.
  pane.SendKeys("Down");
  EXPECT_TRUE(pane.WaitForScreen(runs::FrameWithPointer(2, 40, 12), &diff)) << diff;
  pane.SendKeys("End");
  EXPECT_TRUE(pane.WaitForScreen(runs::FrameWithPointer(kBuiltInIssue.line_count - 12, 40, 12), &diff))
      << diff;
  // screen holds a lone ESC while mouse tracking is on until the next byte
  // comes: a second Esc sends it on.
  pane.SendKeys("Escape Escape");
  int code = -1;
  EXPECT_TRUE(pane.WaitUntil([&] { return pane.Ended(&code); }));
  EXPECT_EQ(code, 0);
}

}  // namespace
