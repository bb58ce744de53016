// The reader in real terminal emulators on a private X server: each is
// started at 80x25, driven with real key presses and pointer moves, and
// its screenshots are read back as cells and compared with the virtual
// console's frames for the same input. An emulator that is not installed
// or cannot start here is skipped, and says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/virtual_run.h"
#include "emulator_fixture.h"
#include "emulator_screen.h"
#include "support/frame_oracle.h"
#include "support/process.h"
#include "support/runs.h"
#include "support/x_server.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using vc::Key;

const std::string kProgram = QUILLMOR_TERMINAL_PROGRAM;
const int kMaxTop = kBuiltInIssue.line_count - 12;  // the issue's last top line
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kDownPresses = 30;
// Between two presses: several refreshes, so that each press is a step of
// its own however the refreshes fall.
constexpr milliseconds kPressGap(100);
// Cell (col, row) of the first contents entry on the first page.
constexpr int kEntryCol = 20;
constexpr int kEntryRow = 23;
// How long kitty's Down is held: long enough for many refreshes.
constexpr milliseconds kHold(700);
// Lines per step of the End glide.
constexpr int kGlideStep = 5;
// The VGA's blue, the body's background in 24-bit colour.
constexpr uint32_t kVgaBlue = 0x0000AA;

struct Emulator {
  const char* name;
  const char* binary;
  // The arguments before the command it runs.
  std::vector<std::string> args;
  std::vector<std::string> env = {};
  // Key releases reach the reader (the keyboard protocol): a held key
  // moves the view once per refresh rather than once per press.
  bool true_holds = false;
  // It announces 24-bit colour (through COLORTERM, or by answering the
  // capability request), so the body is the VGA's exact blue.
  bool direct_colour = false;
  // It shows only whole updates (synchronized output, mode 2026), so a
  // screenshot in the middle of a glide is a whole frame of it.
  bool synchronized = false;
  // The command is passed as one string, which the emulator splits.
  bool command_as_one_string = false;
  // With Num Lock on its keypad still sends the keypad's own keys, where
  // the reader asks for them (xterm's mode 1035 reset, the keyboard
  // protocol's keypad codes); elsewhere plain digits, which do nothing.
  bool keypad_with_num_lock = false;
};

void PrintTo(const Emulator& emulator, std::ostream* os) { *os << emulator.name; }

// The font every emulator is given, where it takes one.
const char kFont[] = "DejaVu Sans Mono";

std::vector<Emulator> Emulators() {
  // GL emulators draw with Mesa's software renderer under Xvfb.
  const std::vector<std::string> software_gl = {"LIBGL_ALWAYS_SOFTWARE=1"};
  const std::string font = kFont;
  return {
      {.name = "xterm",
       .binary = "xterm",
       .args = {"-geometry", "80x25+0+0", "-b", "0", "-bw", "0", "-fa", font, "-fs", "10", "-e"},
       .keypad_with_num_lock = true},
      {.name = "kitty",
       .binary = "kitty",
       .args = {"--config", "NONE", "-o", "initial_window_width=80c", "-o", "initial_window_height=25c", "-o",
                "window_padding_width=0", "-o", "font_size=10", "-o", "remember_window_size=no"},
       .env = software_gl,
       .true_holds = true,
       .direct_colour = true,
       .synchronized = true,
       .keypad_with_num_lock = true},
      {.name = "alacritty",
       .binary = "alacritty",
       .args = {"-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=25", "-o",
                "font.size=10", "-e"},
       .env = software_gl,
       .direct_colour = true},
      {.name = "st", .binary = "stterm", .args = {"-g", "80x25+0+0", "-f", font + ":size=10", "-e"}},
      {.name = "urxvt",
       .binary = "urxvt",
       .args = {"-geometry", "80x25+0+0", "-b", "0", "-bw", "0", "+sb", "-fn", "xft:" + font + ":size=10",
                "-e"}},
      {.name = "sakura",
       .binary = "sakura",
       .args = {"--columns", "80", "--rows", "25", "-e"},
       .direct_colour = true,
       .command_as_one_string = true},
  };
}

// The frames the virtual console shows for the same input, stage by stage.
struct Stages {
  vc::Screen first, after_presses, at_end, at_start, hovering, farewell;
};

Stages ExpectedStages() {
  vc::Script script;
  double t = 200;
  for (int i = 0; i < kDownPresses; ++i) script.At(t += kPressGap.count()).Tap(Key::Down);
  const double presses_done = t += 200;
  script.At(t).Tap(Key::End);
  const double end_done = t += 1500;
  script.At(t).Tap(Key::Home);
  const double home_done = t += 1500;
  script.At(t).PointerTo(kEntryCol, kEntryRow);
  const double hover_done = t += 300;
  script.At(t).Tap(Key::Esc);
  const vc::RunResult r = vc::Run(script);
  const auto last_before = [&](double ms) {
    vc::Screen s{};
    for (const vc::Frame& f : r.frames) {
      if (f.at_us < ms * 1000) s = f.cells;
    }
    return s;
  };
  return {r.frames.front().cells, last_before(presses_done), last_before(end_done),
          last_before(home_done), last_before(hover_done),   r.final_screen};
}

class TerminalEmulatorEndToEnd : public emulator::EmulatorFixture<Emulator> {
 protected:
  // Captures until the window shows `want` or the time is up; the last
  // fault found otherwise, with the screenshot saved beside it.
  std::string AwaitScreen(const vc::Screen& want, const std::string& stage, int skip_x = -1,
                          int skip_y = -1) {
    std::string fault = "no screenshot";
    std::optional<support::Image> shot;
    support::WaitUntil(
        [&] {
          shot = server_->Capture(window_);
          if (!shot) return false;
          fault = emulator::Compare(*shot, grid_, want, skip_x, skip_y);
          return fault.empty();
        },
        seconds(10), milliseconds(30));
    if (!fault.empty() && shot) {
      const std::string path = dir_ + "/" + stage + ".ppm";
      emulator::SavePpm(*shot, path);
      fault += " (screenshot " + path + ")";
    }
    return fault;
  }

  // The top line of the frame the window shows once it is still, 0 when
  // it shows no frame of the issue with the pointer where it started.
  int ShownTop() {
    const std::optional<support::Image> last = StillShot();
    if (!last) return 0;
    for (int pos = 1; pos <= kMaxTop; ++pos) {
      if (emulator::Compare(*last, grid_, runs::FrameWithPointer(pos, 40, 12)).empty()) return pos;
    }
    return 0;
  }

  bool Key(const std::string& key) { return server_->Xdo({"key", key}); }

  // Follows the End glide from top with screenshots as fast as they come:
  // each must be a whole frame of the glide, in order. Empty when all were;
  // otherwise the fault, with the screenshot saved.
  std::string FollowGlide(int top) {
    std::vector<int> steps = {top};
    for (int p : runs::Glide(top, kMaxTop, kGlideStep)) steps.push_back(p);
    size_t at = 0;
    int shots = 0;
    std::string fault;
    support::WaitUntil(
        [&] {
          const std::optional<support::Image> shot = server_->Capture(window_);
          if (!shot) return false;
          ++shots;
          for (size_t i = at; i < steps.size(); ++i) {
            if (emulator::Compare(*shot, grid_, runs::FrameWithPointer(steps[i], 40, 12)).empty()) {
              at = i;
              return steps[i] == kMaxTop;
            }
          }
          const std::string path = dir_ + "/glide.ppm";
          emulator::SavePpm(*shot, path);
          fault =
              "screenshot " + std::to_string(shots) + " of the glide, after the frame of line " +
              std::to_string(steps[at]) + ", shows no later frame of it: " +
              emulator::Compare(*shot, grid_,
                                runs::FrameWithPointer(steps[std::min(at + 1, steps.size() - 1)], 40, 12)) +
              " (" + path + ")";
          return true;
        },
        seconds(10), milliseconds(0));
    std::printf("%s: %d screenshots during the glide from line %d, each a whole frame of it\n",
                GetParam().name, shots, top);
    return fault;
  }
};

TEST_P(TerminalEmulatorEndToEnd, FramesArriveWholeWithTheBodyInOneColour) {
  const Emulator& emu = GetParam();
  if (!support::OnPath(emu.binary)) GTEST_SKIP() << emu.name << " (" << emu.binary << ") is not installed";
  if (!support::OnPath("Xvfb") || !support::OnPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";

  ASSERT_TRUE(MakeFolder("quillmor-emulator-"));
  const std::string code_file = dir_ + "/code";
  const std::string log_file = dir_ + "/log";

  server_.emplace(kScreenWidth, kScreenHeight);
  if (!server_->ok()) GTEST_SKIP() << "no X server: " << server_->error();
  // The pointer starts outside the window, so no report moves the red
  // cell from where the mouse driver's reset leaves it.
  ASSERT_TRUE(server_->MovePointer(kScreenWidth - 1, kScreenHeight - 1));

  // The reader runs under a shell that keeps the window open after it, to
  // show the farewell, and leaves its exit code in a file.
  std::vector<std::string> argv = {emu.binary};
  argv.insert(argv.end(), emu.args.begin(), emu.args.end());
  const std::string shell_command = "\"$0\"; echo $? > \"$1\"; exec sleep 120";
  if (emu.command_as_one_string) {
    argv.push_back(support::ShellCommand({"sh", "-c", shell_command, kProgram, code_file}));
  } else {
    argv.insert(argv.end(), {"sh", "-c", shell_command, kProgram, code_file});
  }
  std::vector<std::string> env = emu.env;
  // The emulators' own settings stay out of the way, their sockets stay in
  // the test's folder, 24-bit colour comes only from what each emulator
  // itself announces, and the locale is UTF-8 whatever the user's is.
  env.insert(env.end(), {"XDG_CONFIG_HOME=" + dir_, "HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_, "COLORTERM="});
  env.insert(env.end(), support::kUtf8Locale.begin(), support::kUtf8Locale.end());
  const int log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  support::Child terminal;
  ASSERT_TRUE(server_->Launch(&terminal, argv, env, {log, log, -1})) << "cannot run " << emu.binary;
  close(log);
  window_ = server_->WaitForWindow({"--pid", std::to_string(terminal.pid())}, seconds(20),
                                   [&] { return terminal.Running(); });
  if (window_ == 0) {
    std::ifstream in(log_file);
    const std::string why((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GTEST_SKIP() << emu.name << " cannot start here: " << (why.empty() ? "no window" : why);
  }

  // The virtual console's frames, which must be the oracle's for the same
  // positions: thirty lines down, the end, the start, the entry lit.
  const Stages want = ExpectedStages();
  const auto same = [](const vc::Screen& oracle_frame, const vc::Screen& console_frame) {
    return oracle_frame == console_frame
               ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure() << oracle::Diff(oracle_frame, console_frame);
  };
  ASSERT_TRUE(same(runs::FrameWithPointer(1, 40, 12), want.first));
  ASSERT_TRUE(same(runs::FrameWithPointer(1 + kDownPresses, 40, 12), want.after_presses));
  ASSERT_TRUE(same(runs::FrameWithPointer(kMaxTop, 40, 12), want.at_end));
  ASSERT_TRUE(same(want.first, want.at_start));
  ASSERT_TRUE(
      same(oracle::Expected(kBuiltInIssue, 1, kEntryCol, kEntryRow, kEntryCol, kEntryRow), want.hovering));
  ASSERT_TRUE(same(oracle::Farewell(), want.farewell));
  // The first frame, which also shows where the cells lie.
  const std::optional<emulator::Grid> grid = AwaitGrid();
  ASSERT_TRUE(grid) << emu.name << " never showed a frame of 80x25 cells";
  grid_ = *grid;
  ASSERT_EQ(AwaitScreen(want.first, "first"), "");
  const std::optional<support::Image> first = server_->Capture(window_);
  ASSERT_TRUE(first);
  const uint32_t body = first->At(grid_.left + 1, grid_.top + grid_.height + 1);
  std::printf("%s: body colour #%06X\n", emu.name, body);
  EXPECT_EQ(body == kVgaBlue, emu.direct_colour) << "body colour " << std::hex << body;
  ASSERT_TRUE(server_->Focus(window_, seconds(10)));
  // The X pointer onto the cell where the red cell starts: whatever an
  // emulator reports from now on (some report the pointer's nearest cell
  // when they get the focus), it is there until the hover.
  const std::optional<support::Geometry> at = server_->GeometryOf(window_);
  ASSERT_TRUE(at);
  const auto move_to_cell = [&](int col, int row) {
    return server_->MovePointer(at->x + grid_.left + col * grid_.width + grid_.width / 2,
                                at->y + grid_.top + row * grid_.height + grid_.height / 2);
  };
  ASSERT_TRUE(move_to_cell(40, 12));

  int top = 1 + kDownPresses;  // where the view stands before the End glide
  if (emu.true_holds) {
    // Held: the view moves on every refresh while the key is down, many
    // lines for one hold (a short press, too, may last two refreshes).
    ASSERT_TRUE(server_->Press("Down", kHold));
    top = ShownTop();
    std::printf("%s: a Down held for %d ms moved the view from line 1 to line %d\n", emu.name,
                static_cast<int>(kHold.count()), top);
    ASSERT_GT(top, 3)
        << "a held Down moved the view by one step at most, or the window shows no frame of the "
           "issue (top "
        << top << ")";
  } else {
    // Thirty presses: one line each.
    std::vector<std::string> presses = {"key", "--delay", std::to_string(kPressGap.count())};
    for (int i = 0; i < kDownPresses; ++i) presses.push_back("Down");
    ASSERT_TRUE(server_->Xdo(presses));
    EXPECT_EQ(AwaitScreen(want.after_presses, "presses"), "");
  }

  // Keypad 8 with Num Lock on (the key X calls KP_Up, which the lock turns
  // into KP_8): Up where the keypad can be made to act so, nothing where
  // the emulator sends the digit whatever it is asked.
  // With true holds the press lasts until the emulator sends its release,
  // which a busy kitty sends some refreshes late: a few lines, where a
  // release never seen would take the view all the way up.
  ASSERT_TRUE(Key("Num_Lock"));
  ASSERT_TRUE(Key("KP_Up"));
  ASSERT_TRUE(Key("Num_Lock"));
  const int after_keypad = ShownTop();
  std::printf("%s: keypad 8 with Num Lock on moved the view from line %d to line %d\n", emu.name, top,
              after_keypad);
  if (emu.keypad_with_num_lock) {
    EXPECT_LT(after_keypad, top) << "the keypad did not act";
    EXPECT_GE(after_keypad, top - (emu.true_holds ? 10 : 1));
  } else {
    EXPECT_EQ(after_keypad, top) << "a digit acted";
  }
  top = after_keypad;

  ASSERT_TRUE(Key("End"));
  if (emu.synchronized) {
    EXPECT_EQ(FollowGlide(top), "");
  }
  EXPECT_EQ(AwaitScreen(want.at_end, "end"), "");
  ASSERT_TRUE(Key("Home"));
  EXPECT_EQ(AwaitScreen(want.at_start, "home"), "");

  // The pointer on the first contents entry lights it.
  ASSERT_TRUE(move_to_cell(kEntryCol, kEntryRow));
  EXPECT_EQ(AwaitScreen(want.hovering, "hover"), "");

  // The farewell, in the terminal's own colours; the terminal's cursor
  // stands below it, in column 1 of row 3.
  ASSERT_TRUE(Key("Escape"));
  EXPECT_EQ(AwaitScreen(want.farewell, "farewell", 0, 2), "");
  std::string code;
  EXPECT_TRUE(support::WaitUntil(
      [&] {
        std::ifstream in(code_file);
        return static_cast<bool>(std::getline(in, code));
      },
      seconds(10)));
  EXPECT_EQ(code, "0");
  // Nothing the reader sent made the emulator log a fault (kitty logs each
  // name of the capability request it does not know).
  std::ifstream in(log_file);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(logged.find("PARSE ERROR"), std::string::npos) << logged;
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalEmulatorEndToEnd, ::testing::ValuesIn(Emulators()),
                         [](const ::testing::TestParamInfo<Emulator>& info) { return info.param.name; });

}  // namespace
