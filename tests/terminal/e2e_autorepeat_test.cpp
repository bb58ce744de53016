// Held keys in terminals without key releases: xterm on a private X server,
// directly and running tmux, with the server's own autorepeat (its default
// delay and rate). A held Down must move the view at about the PC's pace,
// also when the focus goes away or the window is too small for a moment
// in the middle of it, stop soon after the release, and taps must stay
// one line each. The view's top line is read back from screenshots.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emulator_fixture.h"
#include "emulator_screen.h"
#include "support/frame_oracle.h"
#include "support/process.h"
#include "support/x_server.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kProgram = QUILLMOR_TERMINAL_PROGRAM;
const int kMaxTop = kBuiltInIssue.line_count - 12;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// The pointer's cell while the keys are pressed.
constexpr int kPointerCol = 40;
constexpr int kPointerRow = 12;
// The hold and what it must move at least: the PC moves 140 lines in it,
// less the autorepeat delay, which no terminal without releases can avoid.
constexpr milliseconds kHold(2000);
constexpr int kHoldLinesAtLeast = 90;
// ... and with the focus away for a moment in the middle of it.
constexpr int kInterruptedHoldLinesAtLeast = 80;
// After the release, nothing may move once this has passed.
constexpr milliseconds kSettled(150);
constexpr int kTaps = 30;
constexpr milliseconds kTapGap(50);

struct Route {
  const char* name;
  bool tmux;
  // The X server's autorepeat interval (its default, 25 a second, when 0),
  // after its default 660 ms delay.
  int repeat_interval_ms = 0;
  // How long another window has the focus in the middle of the hold (0:
  // never), and what the hold must move then.
  int focus_away_ms = 0;
  // How long the window is a row short of 80x25 in the middle of the hold
  // (0: never): the page hidden behind the notice, then shown again.
  int too_small_ms = 0;
};

void PrintTo(const Route& route, std::ostream* os) { *os << route.name; }

class TerminalAutorepeatEndToEnd : public emulator::EmulatorFixture<Route> {
 protected:
  // The frame at pos as the window shows it with the pointer where it is.
  static vc::Screen FrameAt(int pos) {
    return oracle::Expected(kBuiltInIssue, pos, kPointerCol, kPointerRow, kPointerCol, kPointerRow);
  }

  // The top line the window shows in this screenshot; 0 when it shows no
  // frame of the issue.
  int TopOf(const support::Image& shot) const {
    for (int pos = 1; pos <= kMaxTop; ++pos) {
      if (emulator::Compare(shot, grid_, FrameAt(pos)).empty()) return pos;
    }
    return 0;
  }

  // The top line once the window is still (two screenshots alike).
  int StillTop() {
    const std::optional<support::Image> last = StillShot();
    return last ? TopOf(*last) : 0;
  }
};

TEST_P(TerminalAutorepeatEndToEnd, AHeldKeyKeepsThePacesAndTapsStayOneLine) {
  const Route& route = GetParam();
  if (!support::OnPath("xterm") || !support::OnPath("Xvfb") || !support::OnPath("xdotool"))
    GTEST_SKIP() << "xterm, Xvfb and xdotool are needed";
  if (route.tmux && !support::OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";

  ASSERT_TRUE(MakeFolder("quillmor-autorepeat-"));
  const std::string log_file = dir_ + "/log";

  server_.emplace(kScreenWidth, kScreenHeight);
  if (!server_->ok()) GTEST_SKIP() << "no X server: " << server_->error();
  if (route.repeat_interval_ms != 0) {
    ASSERT_TRUE(server_->SetAutoRepeat(660, route.repeat_interval_ms));
  }
  ASSERT_TRUE(server_->MovePointer(kScreenWidth - 1, kScreenHeight - 1));

  std::vector<std::string> argv = {"xterm", "-geometry", "80x25+0+0",        "-b",  "0",  "-bw",
                                   "0",     "-fa",       "DejaVu Sans Mono", "-fs", "10", "-e"};
  if (route.tmux) {
    // A tmux of its own (its socket and a configuration in the folder),
    // with no status line, so the pane is the whole 80x25. The command in
    // more than one argument is started as it stands, through no shell of
    // the user's.
    const std::string conf = dir_ + "/tmux.conf";
    std::ofstream(conf) << "set -g status off\n";
    argv.insert(argv.end(), {"tmux", "-S", dir_ + "/socket", "-f", conf, "new-session", "sh", "-c",
                             "exec \"$0\"", kProgram});
  } else {
    argv.push_back(kProgram);
  }
  // The emulator's settings stay out of the way, every socket stays in
  // the test's folder, and the locale is UTF-8 whatever the user's is.
  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir_, "HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_,
                                  "TMUX_TMPDIR=" + dir_, "COLORTERM="};
  env.insert(env.end(), support::kUtf8Locale.begin(), support::kUtf8Locale.end());
  const int log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  support::Child terminal;
  ASSERT_TRUE(server_->Launch(&terminal, argv, env, {log, log, -1}));
  close(log);
  window_ = server_->WaitForWindow({"--pid", std::to_string(terminal.pid())}, seconds(20),
                                   [&] { return terminal.Running(); });
  if (window_ == 0) GTEST_SKIP() << "xterm cannot start here";

  // Another window to take the focus for a moment, away from the reader's.
  support::Child other;
  support::WindowId other_window = 0;
  if (route.focus_away_ms != 0) {
    ASSERT_TRUE(server_->Launch(&other, {"xterm", "-geometry", "20x2+700+600", "-e", "sleep", "120"}, env));
    other_window = server_->WaitForWindow({"--pid", std::to_string(other.pid())}, seconds(20),
                                          [&] { return other.Running(); });
    ASSERT_NE(other_window, 0u);
  }

  const std::optional<emulator::Grid> grid = AwaitGrid();
  ASSERT_TRUE(grid) << route.name << " never showed a frame of 80x25 cells";
  grid_ = *grid;
  ASSERT_TRUE(server_->Focus(window_, seconds(10)));
  const std::optional<support::Geometry> at = server_->GeometryOf(window_);
  ASSERT_TRUE(at);
  ASSERT_TRUE(server_->MovePointer(at->x + grid_.left + kPointerCol * grid_.width + grid_.width / 2,
                                   at->y + grid_.top + kPointerRow * grid_.height + grid_.height / 2));
  ASSERT_EQ(StillTop(), 1);

  // The hold, with the server's autorepeat; the repeats go to whichever
  // window has the focus.
  const bool interrupted = route.focus_away_ms != 0 || route.too_small_ms != 0;
  if (!interrupted) {
    ASSERT_TRUE(server_->Press("Down", kHold));
  } else {
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(server_->Xdo({"keydown", "Down"}));
    std::this_thread::sleep_until(pressed + kHold / 2);
    if (route.focus_away_ms != 0) {
      ASSERT_TRUE(server_->Focus(other_window, seconds(2)));
      std::this_thread::sleep_for(milliseconds(route.focus_away_ms));
      ASSERT_TRUE(server_->Focus(window_, seconds(2)));
    } else {
      // In cells, as xterm's size hints give them; the same window, so the
      // same grid, once it is 80x25 again.
      const std::string window = std::to_string(window_);
      ASSERT_TRUE(server_->Xdo({"windowsize", "--usehints", window, "80", "24"}));
      std::this_thread::sleep_for(milliseconds(route.too_small_ms));
      ASSERT_TRUE(server_->Xdo({"windowsize", "--usehints", window, "80", "25"}));
    }
    std::this_thread::sleep_until(pressed + kHold);
    ASSERT_TRUE(server_->Xdo({"keyup", "Down"}));
  }
  const auto released = std::chrono::steady_clock::now();
  std::this_thread::sleep_until(released + kSettled);
  const std::optional<support::Image> settled = server_->Capture(window_);
  ASSERT_TRUE(settled);
  const int held_top = StillTop();
  std::printf("%s: a Down held for %d ms moved the view %d lines (the PC: 140)\n", route.name,
              static_cast<int>(kHold.count()), held_top - 1);
  EXPECT_GE(held_top - 1, interrupted ? kInterruptedHoldLinesAtLeast : kHoldLinesAtLeast);
  EXPECT_EQ(TopOf(*settled), held_top)
      << "the view moved more than " << kSettled.count() << " ms after the release";

  // One tap, then thirty taps in quick succession: a line each.
  ASSERT_TRUE(server_->Xdo({"key", "Down"}));
  const int tapped_top = StillTop();
  EXPECT_EQ(tapped_top, held_top + 1);
  // The quick taps after a quiet spell longer than any autorepeat delay
  // (a second at the most): nothing before them has the shape of a key
  // going down.
  std::this_thread::sleep_for(milliseconds(1200));
  std::vector<std::string> taps = {"key", "--delay", std::to_string(kTapGap.count())};
  for (int i = 0; i < kTaps; ++i) taps.push_back("Down");
  ASSERT_TRUE(server_->Xdo(taps));
  EXPECT_EQ(StillTop(), tapped_top + kTaps);

  // Esc with a letter typed just after it: 20 ms after it, and through
  // tmux 100 ms after it, within tmux's escape-time (which then sends the
  // two together, as an Alt chord would come). Esc still ends the reader.
  ASSERT_TRUE(server_->Xdo({"key", "--delay", route.tmux ? "100" : "20", "Escape", "q"}));
  EXPECT_TRUE(support::WaitUntil([&] { return !terminal.Running(); }, seconds(10), milliseconds(50)))
      << "the reader did not end at Esc";
}

// 15 a second as xset r rate 660 15 sets it: an interval of 66 ms, which X
// keeps as gaps of 66 and 67 ms.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalAutorepeatEndToEnd,
                         ::testing::Values(Route{"xterm", false}, Route{"xterm running tmux", true},
                                           Route{"xterm at 15 repeats a second", false, 66},
                                           Route{"xterm, the focus away 100 ms mid-hold", false, 0, 100},
                                           Route{"xterm, 80x24 for 100 ms mid-hold", false, 0, 0, 100}),
                         [](const ::testing::TestParamInfo<Route>& info) {
                           if (info.param.repeat_interval_ms != 0) return std::string("xterm_15_a_second");
                           if (info.param.focus_away_ms != 0) return std::string("xterm_focus_away");
                           if (info.param.too_small_ms != 0) return std::string("xterm_too_small");
                           return std::string(info.param.tmux ? "xterm_tmux" : "xterm");
                         });

}  // namespace
