// QUILLMOR.COM in DOSBox, driven through the emulated keyboard and mouse,
// its screens read back from screenshots and compared with the virtual
// console's frames for the same input.
//
// Every test boots a DOSBox of its own that runs, as a batch with echo off:
// GLYPHS (the chart the decoder learns the font from), PAUSE (so the chart
// can be read), QUILLMOR, and an ECHO that marks where the cursor was left.
// The emulator runs in real time, so a test never expects a given moment:
// it waits, with generous limits, for the screen the reference says must
// follow, or for any screen the reference shows on the way.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "app/virtual_run.h"
#include "console/cell_store.h"
#include "console/text_device.h"
#include "document/toc.h"
#include "support/frame_oracle.h"
#include "support/named_cases.h"
#include "support/process.h"
#include "support/runs.h"
#include "support/screen_dump.h"
#include "tests/dos/dos_build.h"
#include "tests/dos/dosbox_session.h"
#include "tests/dos/glyph_chart_layout.h"
#include "tests/dos/screen_decoder.h"
#include "tests/dos/text_script.h"

namespace dos_e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vc::Key;
using vc::Script;

constexpr auto kStartLimit = std::chrono::seconds(40);
constexpr auto kStepLimit = std::chrono::seconds(20);
constexpr const char* kAfterMark = "AFTER";
// How long a movement key stays down once the view has begun to move: long
// enough for a number of frames, short of the end of the document.
constexpr auto kHoldTime = std::chrono::milliseconds(400);
constexpr auto kSettleTime = std::chrono::milliseconds(250);

class DosEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { QUILLMOR_SKIP_WITHOUT_DOS_BUILD(); }

  // Boots DOSBox with the chart, a PAUSE, then the commands (the reader's
  // run by default), learns the font from the chart and ends the PAUSE.
  void Boot(const std::vector<std::string>& commands = {"QUILLMOR", std::string("echo ") + kAfterMark}) {
    std::string why;
    ASSERT_TRUE(session_.Boot(
        QUILLMOR_DOS_BUILD_DIR,
        {"QUILLMOR.COM", "GLYPHS.COM", "RUNWITH.COM", "SETMODE.COM", "TEXTRUN.COM", "PAUSETIM.COM"}, {},
        commands, &decoder_, kStartLimit, &why, &before_))
        << why;
  }

  void Press(const std::string& key) { session_.Press(key, std::chrono::milliseconds(80)); }

  vc::Screen Shot() { return decoder_.Decode(session_.Screenshot()); }

  // Takes screenshots until one satisfies done; the last one read goes to
  // last. False when the limit passes first.
  bool WaitFor(const std::function<bool(const vc::Screen&)>& done, vc::Screen* last,
               std::chrono::seconds limit = kStepLimit) {
    return support::WaitUntil(
        [&] {
          *last = Shot();
          return done(*last);
        },
        limit, std::chrono::milliseconds(50));
  }

  // Waits until the screen shows the expected cells.
  ::testing::AssertionResult Shows(const vc::Screen& expected, std::chrono::seconds limit = kStepLimit) {
    const vc::Screen want = decoder_.Canonical(expected);
    vc::Screen got{};
    if (WaitFor([&](const vc::Screen& s) { return s == want; }, &got, limit))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "DOSBox does not show the expected screen:\n"
                                         << oracle::Diff(want, got);
  }

  // Waits until the screen is no longer from.
  ::testing::AssertionResult Leaves(const vc::Screen& from) {
    const vc::Screen old = decoder_.Canonical(from);
    vc::Screen got{};
    if (WaitFor([&](const vc::Screen& s) { return s != old; }, &got)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen did not change from\n" << support::Dump(old);
  }

  // Holds a key or button down (down, then up) until the screen has left
  // from: the emulator may take a moment to pass on a press, and one
  // released too soon could be missed between two of the reader's polls.
  ::testing::AssertionResult LeavesWhileHeld(const std::function<void()>& down,
                                             const std::function<void()>& up, const vc::Screen& from) {
    down();
    auto left = Leaves(from);
    up();
    return left;
  }
  ::testing::AssertionResult KeyLeaves(const std::string& key, const vc::Screen& from) {
    return LeavesWhileHeld([&] { session_.KeyDown(key); }, [&] { session_.KeyUp(key); }, from);
  }
  ::testing::AssertionResult ButtonLeaves(int button, const vc::Screen& from) {
    return LeavesWhileHeld([&] { session_.ButtonDown(button); }, [&] { session_.ButtonUp(button); }, from);
  }

  // The screen once it has stayed the same for kSettleTime, so that a
  // moment in which the emulator did not run is not taken for a still view.
  vc::Screen Settled() {
    vc::Screen previous = Shot();
    auto since = Clock::now();
    vc::Screen now{};
    WaitFor(
        [&](const vc::Screen& s) {
          if (s != previous) {
            previous = s;
            since = Clock::now();
          }
          return Clock::now() - since >= kSettleTime;
        },
        &now);
    return now;
  }

  // The frame of run that the screen shows; nullopt when it shows none.
  std::optional<vc::Frame> MatchingFrame(const vc::RunResult& run, const vc::Screen& screen) {
    for (const vc::Frame& f : run.frames) {
      if (decoder_.Canonical(f.cells) == screen) return f;
    }
    return std::nullopt;
  }

  // Waits for the farewell on rows 1 and 2 as the reference leaves it and,
  // when after_mark, the batch's next output at column 1 of row 3, where the
  // reader left the cursor. The screen read last goes to got.
  ::testing::AssertionResult ShowsFarewell(bool after_mark, vc::Screen* got) {
    const vc::Screen want = decoder_.Canonical(vc::Run(Script().At(100).Tap(Key::Esc)).final_screen);
    const bool shown = WaitFor(
        [&](const vc::Screen& s) {
          return std::equal(s.begin(), s.begin() + 2 * 80, want.begin()) &&
                 (!after_mark || vc::RowText(s, 2).rfind(kAfterMark, 0) == 0);
        },
        got);
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no farewell" << (after_mark ? " and AFTER on row 3" : "") << ":\n"
           << oracle::Diff(want, *got);
  }

  // Waits until a row from first_row on starts with text.
  ::testing::AssertionResult ShowsLine(const std::string& text, int first_row, vc::Screen* got) {
    const bool shown = WaitFor(
        [&](const vc::Screen& s) {
          for (int y = first_row; y < 25; ++y) {
            if (vc::RowText(s, y).rfind(text, 0) == 0) return true;
          }
          return false;
        },
        got);
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no row starts with \"" << text << "\":\n" << support::Dump(*got);
  }

  // The red pointer cell on the screen: the one cell in red.
  static std::optional<std::pair<int, int>> RedCell(const vc::Screen& screen) {
    constexpr int kRed = 4;
    std::optional<std::pair<int, int>> found;
    for (int i = 0; i < 2000; ++i) {
      if (screen[i] == kUnreadable) continue;
      const int attr = screen[i] >> 8;
      if ((attr & 0x0F) == kRed || (attr >> 4) == kRed) {
        if (found) return std::nullopt;
        found = std::make_pair(i % 80, i / 80);
      }
    }
    return found;
  }

  // Steers the emulated pointer onto cell (col, row) by the red cell it
  // draws: first into the top-left corner, where DOSBox stops it, then
  // towards the cell, correcting by the cells still missing.
  ::testing::AssertionResult PlacePointer(int col, int row) {
    const int w = decoder_.cell_width();
    const int h = decoder_.cell_height();
    session_.MovePointer(80 * w - 1, 25 * h - 1);
    session_.MovePointer(0, 0);
    int x = col * w + w / 2;
    int y = row * h + h / 2;
    std::optional<std::pair<int, int>> at;
    for (int attempt = 0; attempt < 25; ++attempt) {
      session_.MovePointer(x, y);
      at = RedCell(Settled());
      if (at && at->first == col && at->second == row) return ::testing::AssertionSuccess();
      if (at) {
        x = std::clamp(x + (col - at->first) * w, 0, 80 * w - 1);
        y = std::clamp(y + (row - at->second) * h, 0, 25 * h - 1);
      }
    }
    auto failure = ::testing::AssertionFailure()
                   << "the pointer did not reach cell (" << col << ", " << row << ")";
    if (at) failure << "; it is at (" << at->first << ", " << at->second << ")";
    return failure;
  }

  // The reference frame with the fewest cells unlike screen, in canonical form.
  vc::Screen Nearest(const vc::RunResult& run, const vc::Screen& screen) {
    vc::Screen best{};
    int best_count = 2001;
    for (const vc::Frame& f : run.frames) {
      const vc::Screen c = decoder_.Canonical(f.cells);
      int count = 0;
      for (int i = 0; i < 2000; ++i) count += c[i] != screen[i];
      if (count < best_count) {
        best_count = count;
        best = c;
      }
    }
    return best;
  }

  // Holds key while the view moves, then releases it; the settled screen
  // must be one of the frames the reference draws with the key held.
  void HoldAndCompare(const std::string& x_key, Key key, const vc::Screen& from) {
    const vc::RunResult held =
        vc::Run(Script().At(100).KeyDown(key).At(20000).KeyUp(key).At(21000).Tap(Key::Esc));
    session_.KeyDown(x_key);
    const auto moved = Leaves(from);
    std::this_thread::sleep_for(kHoldTime);
    session_.KeyUp(x_key);
    ASSERT_TRUE(moved);
    const vc::Screen settled = Settled();
    const std::optional<vc::Frame> frame = MatchingFrame(held, settled);
    ASSERT_TRUE(frame.has_value()) << "DOSBox shows no frame of the reference; the nearest:\n"
                                   << oracle::Diff(Nearest(held, settled), settled);
    EXPECT_NE(decoder_.Canonical(frame->cells), decoder_.Canonical(from)) << "the view did not move";
    // Released: the view stays where it is.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Shot(), settled) << "the view went on moving after the key was released";
    position_ = frame->pos;
  }

  DosBoxSession session_;
  ScreenDecoder decoder_;
  vc::Screen before_{};  // the chart, before the commands ran
  int position_ = 0;
};

// The reference run with no input at all: its first frame.
vc::Screen FirstFrame() { return vc::Run(Script().At(1000).Tap(Key::Esc)).frames.at(0).cells; }

TEST_F(DosEndToEnd, FirstFrameMatchesTheReference) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  EXPECT_TRUE(Shows(FirstFrame(), kStartLimit));
}

TEST_F(DosEndToEnd, EndGlidesToTheLastPageAndHomeBackToTheFirst) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_TRUE(Shows(FirstFrame(), kStartLimit));
  const vc::RunResult ref = vc::Run(Script()
                                        .At(100)
                                        .KeyDown(Key::End)
                                        .At(150)
                                        .KeyUp(Key::End)
                                        .At(6000)
                                        .KeyDown(Key::Home)
                                        .At(6050)
                                        .KeyUp(Key::Home)
                                        .At(12000)
                                        .Tap(Key::Esc));
  const vc::Screen at_end = runs::FrameBefore(ref, 6000);
  const vc::Screen at_home = runs::FrameBefore(ref, 12000);
  ASSERT_EQ(at_home, FirstFrame());

  ASSERT_TRUE(KeyLeaves("End", FirstFrame()));
  ASSERT_TRUE(Shows(at_end));

  ASSERT_TRUE(KeyLeaves("Home", at_end));
  EXPECT_TRUE(Shows(at_home));
}

TEST_F(DosEndToEnd, EscLeavesTheFarewellAndGivesTheKeyboardBack) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_TRUE(Shows(FirstFrame(), kStartLimit));
  // Keys other than the seven change nothing and never reach DOS: had this
  // one been left in the keyboard buffer, the command typed after the run
  // would not be ECHO.
  Press("x");
  EXPECT_TRUE(Shows(FirstFrame()));
  Press("Escape");

  vc::Screen got{};
  ASSERT_TRUE(ShowsFarewell(true, &got));
  for (int x = 0; x < 80; ++x) {
    const uint16_t cell = x < 5 ? static_cast<uint16_t>(kAfterMark[x] | 0x0700) : 0x0720;
    EXPECT_EQ(got[2 * 80 + x], decoder_.Canonical(cell)) << "row 3, column " << x + 1;
  }

  // A command typed at the prompt runs: the keyboard is DOS's again.
  session_.TypeLine("echo typed at the prompt");
  EXPECT_TRUE(ShowsLine("typed at the prompt", 3, &got));
}

TEST_F(DosEndToEnd, PointerLightsAnEntryAndTheButtonsGlide) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_TRUE(Shows(FirstFrame(), kStartLimit));
  // Entry 1 is on the last body row of the first page; the right button
  // glides to the contents, where a click on entry 3 jumps to its chapter.
  const TocEntry& first = TocTable[0];
  const TocEntry& third = TocTable[2];
  const int first_row = first.Line;  // on cell row Line - Pos + 1 at Pos 1
  const int contents_row = 2 + 2;    // entry 3 at the contents' top
  const vc::RunResult ref = vc::Run(Script()
                                        .At(1000)
                                        .PointerTo(first.FirstCol + 2, first_row)
                                        .At(2000)
                                        .PointerTo(10, 20)
                                        .At(3000)
                                        .RightDown()
                                        .At(3050)
                                        .RightUp()
                                        .At(6000)
                                        .PointerTo(third.FirstCol + 1, contents_row)
                                        .At(7000)
                                        .Click(third.FirstCol + 1, contents_row)
                                        .At(12000)
                                        .Tap(Key::Esc));
  ASSERT_EQ(third.Line - (TocTable[0].Line - 1) + 1, contents_row)
      << "the contents are not where the test expects";

  ASSERT_TRUE(PlacePointer(first.FirstCol + 2, first_row));
  ASSERT_TRUE(Shows(runs::FrameBefore(ref, 2000))) << "hover over entry 1";
  ASSERT_TRUE(PlacePointer(10, 20));
  const vc::Screen plain = runs::FrameBefore(ref, 3000);
  ASSERT_TRUE(Shows(plain)) << "the pointer cell in the body";

  ASSERT_TRUE(ButtonLeaves(3, plain));
  ASSERT_TRUE(Shows(runs::FrameBefore(ref, 6000))) << "the right button's glide to the contents";

  ASSERT_TRUE(PlacePointer(third.FirstCol + 1, contents_row));
  const vc::Screen hover = runs::FrameBefore(ref, 7000);
  ASSERT_TRUE(Shows(hover)) << "hover over entry 3";
  ASSERT_TRUE(ButtonLeaves(1, hover));
  EXPECT_TRUE(Shows(runs::FrameBefore(ref, 12000))) << "the jump to chapter 3";
}

TEST_F(DosEndToEnd, FarewellStaysOnTheScreenWhenOutputIsRedirected) {
  ASSERT_NO_FATAL_FAILURE(Boot({"QUILLMOR > OUT.TXT", std::string("echo ") + kAfterMark}));
  ASSERT_TRUE(Shows(FirstFrame(), kStartLimit));
  Press("Escape");
  vc::Screen got{};
  ASSERT_TRUE(ShowsFarewell(true, &got));
  ASSERT_TRUE(fs::exists(session_.drive_c() / "OUT.TXT"));
  EXPECT_EQ(fs::file_size(session_.drive_c() / "OUT.TXT"), 0u);
}

// The text device's writes on the colour text memory store what they store
// on the hosted cell store: the same script, the same screen.
TEST_F(DosEndToEnd, TextDeviceWritesTheSameCellsAsOnTheHost) {
  for (int i = 0; i < kCellCount; ++i) StoreCell(i, MakeCell(' ', 0x07));
  TextDeviceAttach(1, 1, 0x07);
  DrawTextScript();
  vc::Screen want{};
  for (int i = 0; i < kCellCount; ++i) want[i] = LoadCell(i);

  ASSERT_NO_FATAL_FAILURE(Boot({"TEXTRUN"}));
  EXPECT_TRUE(Shows(want, kStartLimit));
  Press("Escape");
}

// The reader's pause, the heading flash's 300 ms, lasts its time: timed in
// DOSBox on the BIOS timer tick that it is calibrated against, which the
// emulator counts in its own time, so the band holds however loaded this
// machine is, and a calibration ten times off (a 3 s or a 30 ms flash)
// falls outside it.
TEST_F(DosEndToEnd, ThePauseLastsItsTimeOnTheTimerTick) {
  constexpr double kMsPerTick = 1000 / 18.2065;
  ASSERT_NO_FATAL_FAILURE(Boot({"PAUSETIM"}));
  const std::regex line(R"(PAUSE 300 MS: ([0-9]+) TICKS\s*)");
  int ticks = -1;
  vc::Screen got{};
  const bool shown = WaitFor(
      [&](const vc::Screen& s) {
        for (int y = 0; y < 25; ++y) {
          std::smatch m;
          const std::string row = vc::RowText(s, y);
          if (std::regex_match(row, m, line)) {
            ticks = std::stoi(m[1]);
            return true;
          }
        }
        return false;
      },
      &got);
  ASSERT_TRUE(shown) << "PAUSETIM wrote no count:\n" << support::Dump(got);
  const double ms = ticks * kMsPerTick;
  std::printf("Pause(300) lasted %d ticks, %.0f ms\n", ticks, ms);
  EXPECT_GE(ms, 250);
  EXPECT_LE(ms, 1500);
}

// Too little memory for the issue's lines: the message for error 203 at the
// cursor, exit code 203, nothing drawn, and the keyboard DOS's again.
TEST_F(DosEndToEnd, TooLittleMemoryEndsWithError203) {
  ASSERT_NO_FATAL_FAILURE(Boot({"RUNWITH M"}));
  const std::regex message(R"(Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\.\s*)");
  vc::Screen got{};
  int row = -1;
  const bool ended = WaitFor(
      [&](const vc::Screen& s) {
        for (int y = 0; y + 1 < 25; ++y) {
          if (std::regex_match(vc::RowText(s, y), message) &&
              vc::RowText(s, y + 1).rfind("EXIT 203", 0) == 0) {
            row = y;
            return true;
          }
        }
        return false;
      },
      &got);
  ASSERT_TRUE(ended) << "no message for error 203 and exit code 203:\n" << support::Dump(got);
  // The chart above the PAUSE's line is as it was before the reader started
  // (the PAUSE's line itself held the blinking cursor then).
  ASSERT_GT(row, glyph_chart::kPromptRow);
  for (int y = 0; y < glyph_chart::kPromptRow; ++y) {
    EXPECT_EQ(vc::RowText(got, y), vc::RowText(before_, y)) << "row " << y + 1;
  }
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + glyph_chart::kPromptRow * 80, before_.begin()))
      << "a frame was drawn";

  session_.TypeLine("echo typed at the prompt");
  EXPECT_TRUE(ShowsLine("typed at the prompt", row + 2, &got));
}

// The display left in another text mode: 40 columns or 50 rows are switched
// to 80x25 colour text, mode 2 (80x25 without colour burst) is kept; the
// first frame is the same in each.
class DosModeEndToEnd : public DosEndToEnd, public ::testing::WithParamInterface<support::NamedArgument> {};

TEST_P(DosModeEndToEnd, FirstFrameMatchesTheReference) {
  ASSERT_NO_FATAL_FAILURE(Boot({std::string("SETMODE ") + GetParam().argument, "QUILLMOR"}));
  EXPECT_TRUE(Shows(FirstFrame(), kStartLimit));
  Press("Escape");
  vc::Screen got{};
  EXPECT_TRUE(ShowsFarewell(false, &got));
}

// A movement key held: the cursor-block key (sent with an E0h prefix) and
// its twin on the numeric keypad move the view alike, until released.
class DosHeldKeyEndToEnd : public DosEndToEnd, public ::testing::WithParamInterface<support::HeldKey> {};

TEST_P(DosHeldKeyEndToEnd, ScrollsWhileHeldAndStopsWhenReleased) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_TRUE(Shows(FirstFrame(), kStartLimit));
  ASSERT_NO_FATAL_FAILURE(HoldAndCompare(GetParam().x_key, GetParam().key, FirstFrame()));
  EXPECT_GT(position_, 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, DosHeldKeyEndToEnd,
                         ::testing::Values(support::HeldKey{"Down", "Down", Key::Down, false},
                                           support::HeldKey{"KeypadDown", "KP_Down", Key::Down, false},
                                           support::HeldKey{"PageDown", "Next", Key::PageDown, false},
                                           support::HeldKey{"KeypadPageDown", "KP_Next", Key::PageDown,
                                                            false}),
                         support::CaseName());

INSTANTIATE_TEST_SUITE_P(Modes, DosModeEndToEnd,
                         ::testing::Values(support::NamedArgument{"Columns40", "4"},
                                           support::NamedArgument{"Rows50", "5"},
                                           support::NamedArgument{"Mode2", "2"}),
                         support::CaseName());

// No mouse driver: the reader calls nothing through INT 33h, the pointer
// cell rests in the bottom-right corner of the footer (a cell the footer
// never fills with text), and the buttons do nothing.
class DosNoMouseEndToEnd : public DosEndToEnd,
                           public ::testing::WithParamInterface<support::NamedArgument> {};

TEST_P(DosNoMouseEndToEnd, PointerRestsInTheCornerAndTheButtonsIdle) {
  ASSERT_NO_FATAL_FAILURE(Boot({std::string("RUNWITH ") + GetParam().argument}));
  const vc::Screen corner = runs::FrameWithPointer(1, 79, 24);
  ASSERT_TRUE(Shows(corner, kStartLimit));
  // The emulated mouse moves and clicks on the footer and with the right
  // button; with no driver in use the frame stays as it is.
  session_.MovePointer(300, 392);
  session_.MovePointer(320, 390);
  for (int button : {1, 3}) {
    session_.ButtonDown(button);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session_.ButtonUp(button);
  }
  EXPECT_EQ(Settled(), decoder_.Canonical(corner));
  Press("Escape");
  vc::Screen got{};
  ASSERT_TRUE(ShowsFarewell(false, &got));
  EXPECT_TRUE(ShowsLine("EXIT 000", 2, &got)) << "the reader did not end with exit code 0";
}

INSTANTIATE_TEST_SUITE_P(Drivers, DosNoMouseEndToEnd,
                         ::testing::Values(support::NamedArgument{"NullVector", "N"},
                                           support::NamedArgument{"IretVector", "I"},
                                           support::NamedArgument{"ResetAnswersNone", "Z"}),
                         support::CaseName());

}  // namespace
}  // namespace dos_e2e
