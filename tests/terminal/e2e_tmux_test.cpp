// The reader in a real terminal: tmux runs it at 80x25, and every screen it
// shows is compared with the virtual console's frame for the same input.
// tmux reports no key releases, so these runs take the legacy key path.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/virtual_run.h"
#include "support/process.h"
#include "support/runs.h"
#include "support/temp_folder.h"
#include "tmux_pane.h"

namespace {

using e2e::TmuxPane;
using vc::Key;

const std::string kProgram = QUILLMOR_TERMINAL_PROGRAM;

// The screen the reader settles on once it has started.
vc::Screen StartScreen() { return vc::Run(vc::Script().At(500).Tap(Key::Esc)).frames.back().cells; }

// Starts the program and waits for its first screen.
void StartAndWaitForFirstFrame(TmuxPane& pane) {
  ASSERT_TRUE(pane.ready()) << "tmux did not start";
  pane.Start();
  std::string diff;
  ASSERT_TRUE(pane.WaitForScreen(StartScreen(), &diff)) << diff;
}

TEST(TerminalEndToEnd, FirstFrameThenEscGivesTheTerminalBackWithTheFarewell) {
  TmuxPane pane({kProgram});
  const std::string flags_before = pane.ModeFlags();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForFirstFrame(pane));
  // The modes are really on while it runs, so the checks below mean something.
  const std::string flags_during = pane.ModeFlags();
  EXPECT_NE(flags_during.find("alternate=1"), std::string::npos) << flags_during;
  EXPECT_NE(flags_during.find("mouse_any=1"), std::string::npos) << flags_during;
  EXPECT_NE(flags_during.find("keypad=1"), std::string::npos) << flags_during;
  EXPECT_NE(flags_during.find("cursor=0"), std::string::npos) << flags_during;
  EXPECT_NE(flags_during.find("wrap=0"), std::string::npos) << flags_during;

  pane.SendKeys("Escape");
  int code = -1;
  ASSERT_TRUE(pane.WaitUntil([&] { return pane.Ended(&code); }));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(pane.Line(0), "You lame LOOSER, get the hell back in, you are my slave!!!");
  EXPECT_EQ(pane.Line(1), "                    -Quillmor.....");
  const vt::Screen screen = pane.Capture();
  for (int x = 0; x < 58; ++x) {
    EXPECT_EQ(screen.At(x, 0).fg, vt::kDefault) << "farewell in the terminal's own colours, column " << x;
    EXPECT_EQ(screen.At(x, 0).bg, vt::kDefault) << x;
  }
  int cx = -1;
  int cy = -1;
  pane.Cursor(&cx, &cy);
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, 2);
  EXPECT_EQ(pane.TtyModesAfter(), pane.TtyModesBefore());
  EXPECT_EQ(pane.ModeFlags(), flags_before);
  EXPECT_EQ(pane.StandardOutput(), "") << "standard output carries only a fatal message";
}

TEST(TerminalEndToEnd, EachKeyPressStepsOnceAndHomeAndEndGlide) {
  const vc::RunResult r = vc::Run(vc::Script()
                                      .At(500)
                                      .Tap(Key::Down)
                                      .At(600)
                                      .Tap(Key::Down)
                                      .At(700)
                                      .Tap(Key::Down)
                                      .At(1500)
                                      .Tap(Key::PageDown)
                                      .At(2500)
                                      .Tap(Key::Up)
                                      .At(3500)
                                      .Tap(Key::End)
                                      .At(5000)
                                      .Tap(Key::Home)
                                      .At(7000)
                                      .Tap(Key::End)
                                      .At(7050)
                                      .Tap(Key::Up)
                                      .At(7060)
                                      .Tap(Key::Up)
                                      .At(9000)
                                      .Tap(Key::Esc));
  runs::ExpectCleanEnd(r);
  TmuxPane pane({kProgram});
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForFirstFrame(pane));
  const struct {
    const char* keys;
    double settled_by_ms;
  } steps[] = {{"Down Down Down", 1500}, {"PageDown", 2500}, {"Up", 3500}, {"End", 5000}, {"Home", 7000}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys);
    pane.SendKeys(step.keys);
    std::string diff;
    ASSERT_TRUE(pane.WaitForScreen(runs::FrameBefore(r, step.settled_by_ms), &diff)) << diff;
  }
  // Presses that come during a glide, when no pass looks at the keys, do
  // nothing: the glide's 41 frames take far longer than the 50 ms here.
  pane.SendKeys("End");
  usleep(50000);
  pane.SendKeys("Up Up");
  std::string diff;
  ASSERT_TRUE(pane.WaitForScreen(runs::FrameBefore(r, 9000), &diff)) << diff;
  pane.SendKeys("Escape");
  int code = -1;
  ASSERT_TRUE(pane.WaitUntil([&] { return pane.Ended(&code); }));
  EXPECT_EQ(code, 0);
}

TEST(TerminalEndToEnd, PointerHoverChapterJumpRightButtonAndBarClick) {
  const vc::RunResult r = vc::Run(vc::Script()
                                      .At(500)
                                      .PointerTo(20, 23)
                                      .At(1000)
                                      .Click(20, 23)
                                      .At(3000)
                                      .RightDown()
                                      .At(3001)
                                      .RightUp()
                                      .At(5000)
                                      .PointerTo(10, 0)
                                      .At(5500)
                                      .Click(10, 0)
                                      .At(7000)
                                      .Tap(Key::Esc));
  runs::ExpectCleanEnd(r);
  TmuxPane pane({kProgram});
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForFirstFrame(pane));
  // SGR reports, 1-based: a move with no button, and press-release pairs.
  const struct {
    const char* what;
    std::string bytes;
    double settled_by_ms;
  } steps[] = {
      {"move onto entry 1", "\x1b[<35;21;24M", 1000},
      {"click entry 1", "\x1b[<0;21;24M\x1b[<0;21;24m", 3000},
      {"right button", "\x1b[<2;21;24M\x1b[<2;21;24m", 5000},
      {"move onto the header", "\x1b[<35;11;1M", 5500},
      {"click the header", "\x1b[<0;11;1M\x1b[<0;11;1m", 7000},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    pane.SendBytes(step.bytes);
    std::string diff;
    ASSERT_TRUE(pane.WaitForScreen(runs::FrameBefore(r, step.settled_by_ms), &diff)) << diff;
  }
}

// A terminal may report a press at a cell with no move there first, and a
// move away in the same write as the click: the screens are the PC's,
// whose mouse driver gives the cell with the buttons, for a pointer moved
// there first and moved away after.
TEST(TerminalEndToEnd, AClickActsWhereItIsPressedWithNoMoveBeforeIt) {
  const vc::RunResult r = vc::Run(vc::Script()
                                      .At(500)
                                      .PointerTo(60, 20)
                                      .RightDown()
                                      .At(501)
                                      .RightUp()
                                      .At(2000)
                                      .Click(20, 5)
                                      .At(2002)
                                      .PointerTo(40, 12)
                                      .At(4000)
                                      .Tap(Key::Esc));
  runs::ExpectCleanEnd(r);
  ASSERT_EQ(r.pauses.size(), 1u);
  TmuxPane pane({kProgram});
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForFirstFrame(pane));
  std::string diff;
  pane.SendBytes("\x1b[<2;61;21M\x1b[<2;61;21m");
  ASSERT_TRUE(pane.WaitForScreen(runs::FrameBefore(r, 2000), &diff)) << "the right button\n" << diff;
  pane.SendBytes("\x1b[<0;21;6M\x1b[<0;21;6m\x1b[<35;41;13M");
  ASSERT_TRUE(pane.WaitForScreen(r.pauses[0].cells, &diff)) << "entry 4's heading never flashed\n" << diff;
  ASSERT_TRUE(pane.WaitForScreen(runs::FrameBefore(r, 4000), &diff)) << diff;
}

// The heading's flash after a click on an entry lasts its 300 ms pause: the
// frame after the flash comes no sooner than the glide and the pause after
// the click, and not seconds later. Times are taken before the click is
// sent and after the frame is seen, so a loaded machine can only lengthen
// what is measured.
TEST(TerminalEndToEnd, TheHeadingFlashHoldsTheScreenForItsPause) {
  constexpr double kClickMs = 1000;
  const vc::RunResult r =
      vc::Run(vc::Script().At(500).PointerTo(20, 23).At(kClickMs).Click(20, 23).At(3000).Tap(Key::Esc));
  runs::ExpectCleanEnd(r);
  ASSERT_EQ(r.pauses.size(), 1u);
  ASSERT_EQ(r.pauses[0].ms, 300);
  // The glide from the click to the flash, less two refreshes for where the
  // click falls within a refresh, then the pause itself.
  const double glide_ms = (r.pauses[0].at_us - kClickMs * 1000) / 1000.0;
  const double least_ms = glide_ms - 2 * runs::kTickMs + r.pauses[0].ms;
  TmuxPane pane({kProgram});
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForFirstFrame(pane));
  pane.SendBytes("\x1b[<35;21;24M");
  std::string diff;
  ASSERT_TRUE(pane.WaitForScreen(runs::FrameBefore(r, kClickMs), &diff)) << diff;

  const auto sent = std::chrono::steady_clock::now();
  pane.SendBytes("\x1b[<0;21;24M\x1b[<0;21;24m");
  ASSERT_TRUE(pane.WaitForScreen(r.pauses[0].cells, &diff)) << "the flash was never shown\n" << diff;
  ASSERT_TRUE(pane.WaitForScreen(runs::FrameBefore(r, 3000), &diff)) << diff;
  const double seen_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
  // No later than the glide and 1.5 s either: a clock that runs ten times
  // too slow (a 3 s flash) fails however loaded the machine is.
  const double most_ms = glide_ms + 2 * runs::kTickMs + 1500;
  std::printf("click to the frame after the flash: %.0f ms (from %.0f to %.0f ms)\n", seen_ms, least_ms,
              most_ms);
  EXPECT_GE(seen_ms, least_ms);
  EXPECT_LE(seen_ms, most_ms);
}

TEST(TerminalEndToEnd, EverySignalGivesTheTerminalBack) {
  // Every signal whose default action ends a process, the real-time ones
  // included.
  for (int sig : {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT,   SIGSEGV, SIGBUS,  SIGFPE,   SIGABRT,
                  SIGPIPE, SIGILL,    SIGTRAP, SIGSYS,    SIGXCPU, SIGXFSZ, SIGUSR1,  SIGUSR2,
                  SIGALRM, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGPWR,  SIGIO,   SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(sig));
    TmuxPane pane({kProgram});
    const std::string flags_before = pane.ModeFlags();
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForFirstFrame(pane));
    int pid = 0;
    ASSERT_TRUE(pane.WaitUntil([&] { return (pid = pane.ProgramPid()) != 0; }));
    ASSERT_EQ(kill(pid, sig), 0);
    int code = -1;
    ASSERT_TRUE(pane.WaitUntil([&] { return pane.Ended(&code); }));
    EXPECT_EQ(code, 128 + sig) << "ended by the signal's default action";
    EXPECT_EQ(pane.TtyModesAfter(), pane.TtyModesBefore());
    EXPECT_EQ(pane.ModeFlags(), flags_before);
  }
}

TEST(TerminalEndToEnd, TooSmallTerminalShowsANoticeUntilLargeEnough) {
  TmuxPane pane({kProgram});
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForFirstFrame(pane));
  pane.Resize(60, 20);
  ASSERT_TRUE(pane.WaitUntil([&] { return pane.Line(0).find("80x25") != std::string::npos; }))
      << pane.Line(0);
  pane.Resize(80, 25);
  std::string diff;
  ASSERT_TRUE(pane.WaitForScreen(StartScreen(), &diff)) << diff;
  // Esc still ends it while the notice shows.
  pane.Resize(70, 25);
  ASSERT_TRUE(pane.WaitUntil([&] { return pane.Line(0).find("80x25") != std::string::npos; }));
  pane.SendKeys("Escape");
  int code = -1;
  ASSERT_TRUE(pane.WaitUntil([&] { return pane.Ended(&code); }));
  EXPECT_EQ(code, 0);
}

TEST(TerminalEndToEnd, TheNoticeIsWrappedToTheTerminalAndNothingButEscActsBehindIt) {
  TmuxPane pane({kProgram});
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForFirstFrame(pane));
  const struct {
    int cols, rows;
    std::vector<std::string> lines;
  } sizes[] = {
      // One row or one column short, 80x24 the most common default size.
      {80, 24, {"Quillmor needs a terminal of 80x25 or larger. Esc ends it."}},
      {79, 25, {"Quillmor needs a terminal of 80x25 or larger. Esc ends it."}},
      {40, 10, {"Quillmor needs a terminal of 80x25 or", "larger. Esc ends it."}},
      {20, 3, {"Quillmor needs a", "terminal of 80x25 or", "larger. Esc ends it."}},
      {10, 2, {"Quillmor", "needs a"}},
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.cols << "x" << size.rows);
    pane.Resize(size.cols, size.rows);
    const auto shows_notice = [&] {
      for (int y = 0; y < size.rows; ++y) {
        const std::string want = y < static_cast<int>(size.lines.size()) ? size.lines[y] : "";
        if (pane.Line(y) != want) return false;
      }
      return true;
    };
    ASSERT_TRUE(pane.WaitUntil(shows_notice)) << pane.Line(0) << "|" << pane.Line(1);
  }
  // Keys and a click on the footer bar while the notice shows: none acts on
  // the page behind it; only the pointer follows.
  pane.SendKeys("End Down PageDown");
  pane.SendBytes("\x1b[<0;41;25M\x1b[<0;41;25m");
  usleep(300000);
  pane.Resize(80, 25);
  std::string diff;
  ASSERT_TRUE(pane.WaitForScreen(runs::FrameWithPointer(1, 40, 24), &diff)) << diff;
}

TEST(TerminalEndToEnd, InALargerTerminalAClickBeyondThePageDoesNothing) {
  const vc::RunResult r = vc::Run(vc::Script().At(500).Click(40, 24).At(2000).Tap(Key::Esc));
  runs::ExpectCleanEnd(r);
  TmuxPane pane({kProgram});
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForFirstFrame(pane));
  pane.Resize(100, 30);
  std::string diff;
  ASSERT_TRUE(pane.WaitForScreen(StartScreen(), &diff)) << diff;
  // Below the footer bar and right of the page's corner: the pointer parks
  // on the nearest edge cell, and the click does nothing there.
  pane.SendBytes("\x1b[<0;41;29M\x1b[<0;41;29m");
  usleep(300000);
  ASSERT_TRUE(pane.WaitForScreen(runs::FrameWithPointer(1, 40, 24), &diff)) << diff;
  pane.SendBytes("\x1b[<0;95;30M\x1b[<0;95;30m");
  usleep(300000);
  ASSERT_TRUE(pane.WaitForScreen(runs::FrameWithPointer(1, 79, 24), &diff)) << diff;
  // The same click on the footer bar itself acts.
  pane.SendBytes("\x1b[<0;41;25M\x1b[<0;41;25m");
  ASSERT_TRUE(pane.WaitForScreen(runs::FrameBefore(r, 2000), &diff)) << diff;
}

TEST(TerminalEndToEnd, WithoutATerminalItSaysSoAndChangesNothing) {
  const support::TempFolder dir("quillmor-notty-");
  ASSERT_FALSE(dir.path().empty());
  const std::string out = dir.File("out");
  const std::string err = dir.File("err");
  const std::string command = "setsid -w " + support::ShellQuoted(kProgram) + " < /dev/null > " +
                              support::ShellQuoted(out) + " 2> " + support::ShellQuoted(err);
  const int status = system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  FILE* f = fopen(err.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[256] = {};
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_NE(std::string(line).find("/dev/tty"), std::string::npos) << line;
  EXPECT_EQ(fgetc(f), EOF) << "one line";
  fclose(f);
  f = fopen(out.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fgetc(f), EOF);
  fclose(f);
}

}  // namespace
