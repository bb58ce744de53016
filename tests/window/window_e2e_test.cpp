// The window build end to end: quillmor-window on a private Xvfb display,
// driven with xdotool's real key and pointer events, its screenshots read
// back into cells and compared with the virtual console's frames for the
// same input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "app/virtual_run.h"
#include "console/vga/icon.h"
#include "support/frame_oracle.h"
#include "support/named_cases.h"
#include "support/runs.h"
#include "x_session.h"

namespace window_e2e {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// 1600x1000 fits the picture twice over: the window opens at scale 2, so
// the scaling and the pointer's mapping through it are under test too.
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;
constexpr double kRefreshHz = 70.0;

class WindowEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new XServer(kScreenWidth, kScreenHeight); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->ok()) << server_->error();
    program_ = std::make_unique<WindowProgram>(*server_, QUILLMOR_WINDOW_PROGRAM, WM_CLOSE_PROGRAM);
    std::string why;
    ASSERT_TRUE(program_->Start(&why)) << why;
  }
  void TearDown() override { program_.reset(); }

  // Waits until the window shows want (in canonical form).
  // Moves the pointer onto entry 1 of the first view and checks the window
  // shows the run's frame with that entry lit.
  void PointAtFirstEntry(const vc::RunResult& r) {
    ASSERT_TRUE(program_->PointerToCell(20, 23));
    const auto hover = std::find_if(r.frames.begin(), r.frames.end(), [](const auto& f) {
      return f.pos == 1 && vc::AttrAt(f.cells, 17, 23) == 0x3F;
    });
    ASSERT_NE(hover, r.frames.end());
    ExpectShows(hover->cells, "entry 1 lit under the pointer");
  }

  void ExpectShows(const vc::Screen& want, const char* what) {
    const vc::Screen canon = program_->reader().Canonical(want);
    vc::Screen got;
    const bool shown = program_->WaitFor([&](const vc::Screen& s) { return s == canon; }, &got);
    EXPECT_TRUE(shown) << what << "\n" << oracle::Diff(canon, got);
  }

  // Reads screens until one equals want, checking that every screen read on
  // the way is one of the allowed ones; returns the screens read.
  std::vector<vc::Screen> FollowUntil(const vc::Screen& want, const std::vector<vc::Screen>& allowed,
                                      const char* what) {
    const vc::Screen canon = program_->reader().Canonical(want);
    std::vector<vc::Screen> allowed_canon;
    for (const auto& s : allowed) allowed_canon.push_back(program_->reader().Canonical(s));
    std::vector<vc::Screen> seen;
    bool unknown = false;
    vc::Screen got;
    program_->WaitFor(
        [&](const vc::Screen& s) {
          seen.push_back(s);
          unknown =
              s != canon && std::find(allowed_canon.begin(), allowed_canon.end(), s) == allowed_canon.end();
          return s == canon || unknown;
        },
        &got);
    if (unknown) {
      ADD_FAILURE() << what << ": a screen that no frame of the run shows\n" << oracle::Diff(canon, got);
    } else if (got != canon) {
      ADD_FAILURE() << what << ": the final screen never came\n" << oracle::Diff(canon, got);
    }
    return seen;
  }

  // The farewell as the window shows it: the virtual console's last screen
  // with the cursor, which ShutDown has given the BIOS's underline shape
  // again, lit at the text cursor: scan lines 13 and 14 of its cell in the
  // cell's light grey (a blank with those lines lit is no glyph).
  void ExpectFarewell(const vc::RunResult& r, const char* what) {
    vc::Screen want = program_->reader().Canonical(r.final_screen);
    const int col = r.cursor_col - 1;
    const int row = r.cursor_row - 1;
    want[row * 80 + col] = kUnreadable;
    vc::Screen got;
    ASSERT_TRUE(program_->WaitFor([&](const vc::Screen& s) { return s == want; }, &got))
        << what << "\n"
        << oracle::Diff(want, got);
    const auto shot = program_->Shot();
    ASSERT_TRUE(shot.has_value());
    const Placement at = PlacementIn(shot->width, shot->height);
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        const int sx = at.left + (col * kCellWidth + x) * at.scale;
        const int sy = at.top + (row * kCellHeight + y) * at.scale;
        const uint32_t want_colour = (y == 13 || y == 14) ? 0xAAAAAA : 0x000000;
        ASSERT_EQ(shot->At(sx, sy), want_colour)
            << what << ": the cursor's cell at line " << y << ", column " << x;
      }
    }
  }

  static std::vector<vc::Screen> Screens(const vc::RunResult& r) {
    std::vector<vc::Screen> out;
    for (const auto& f : r.frames) out.push_back(f.cells);
    for (const auto& p : r.pauses) out.push_back(p.cells);
    return out;
  }

  static void Press(const WindowProgram& p, const std::string& keysym, milliseconds hold) {
    ASSERT_TRUE(p.Press(keysym, hold)) << keysym;
  }

  static XServer* server_;
  std::unique_ptr<WindowProgram> program_;
};

XServer* WindowEndToEnd::server_ = nullptr;

TEST_F(WindowEndToEnd, FirstFrameIsTheFirstPageWithThePointerWhereTheDriverResetLeavesIt) {
  const vc::RunResult r = vc::Run(vc::Script().At(100).KeyDown(vc::Key::Esc));
  ASSERT_GE(r.frames.size(), 1u);
  ExpectShows(r.frames[0].cells, "the first frame");
}

TEST_F(WindowEndToEnd, FarewellStaysUntilAKeyThenTheProgramExitsWithZero) {
  const vc::RunResult r = vc::Run(vc::Script().At(100).Tap(vc::Key::Esc));
  ExpectShows(r.frames[0].cells, "the first frame");
  ASSERT_NO_FATAL_FAILURE(Press(*program_, "Escape", milliseconds(50)));
  ASSERT_NO_FATAL_FAILURE(ExpectFarewell(r, "the farewell"));
  // Still there a while later: the farewell waits for a key.
  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_TRUE(program_->Running()) << "the program ended without a key";
  ASSERT_NO_FATAL_FAILURE(ExpectFarewell(r, "the farewell, still"));
  ASSERT_NO_FATAL_FAILURE(Press(*program_, "space", milliseconds(50)));
  EXPECT_EQ(program_->WaitExit(std::chrono::seconds(10)), std::optional<int>(0));
}

// The window shows the program's icon, the same drawing the desktop entry
// has; the farewell, which on the PC said nothing of how to leave it, says
// in the title that a key closes it.
TEST_F(WindowEndToEnd, TheWindowHasTheIconAndItsFarewellTitleSaysAKeyClosesIt) {
  const vc::RunResult r = vc::Run(vc::Script().At(100).Tap(vc::Key::Esc));
  ExpectShows(r.frames[0].cells, "the first frame");
  const WindowProgram::Icon icon = program_->WindowIcon();
  ASSERT_EQ(icon.width, 64);
  ASSERT_EQ(icon.height, 64);
  std::vector<uint32_t> drawn(64 * 64);
  vga::DrawIcon(drawn.data(), 64);
  EXPECT_TRUE(icon.pixels == drawn) << "the window's icon is not the icon's drawing";
  EXPECT_EQ(program_->Title(), "Quillmor");

  Press(*program_, "Escape", milliseconds(50));
  ExpectFarewell(r, "the farewell");
  EXPECT_TRUE(support::WaitUntil([&] { return program_->Title() == "Quillmor - press any key to close"; },
                                 std::chrono::seconds(10)))
      << program_->Title();
  Press(*program_, "space", milliseconds(50));
  EXPECT_EQ(program_->WaitExit(std::chrono::seconds(10)), std::optional<int>(0));
}

TEST_F(WindowEndToEnd, CloseButtonActsAsEscAndThenClosesTheFarewell) {
  const vc::RunResult r = vc::Run(vc::Script().At(100).Tap(vc::Key::Esc));
  ExpectShows(r.frames[0].cells, "the first frame");
  ASSERT_TRUE(program_->CloseButton());
  ASSERT_NO_FATAL_FAILURE(ExpectFarewell(r, "the farewell after the close button"));
  ASSERT_TRUE(program_->Running()) << "the close button during the run must only end the viewer";
  ASSERT_TRUE(program_->CloseButton());
  EXPECT_EQ(program_->WaitExit(std::chrono::seconds(10)), std::optional<int>(0));
}

// A key held for a known time moves the view once per 70 Hz refresh: the
// screen afterwards is the virtual console's frame at the same Pos, and Pos
// has advanced by the refreshes of the hold.
class WindowHeldKeyEndToEnd : public WindowEndToEnd,
                              public ::testing::WithParamInterface<support::HeldKey> {};

TEST_P(WindowHeldKeyEndToEnd, MovesTheViewOncePerRefreshWhileHeld) {
  const support::HeldKey key = GetParam();
  // Down held long enough to reach the end: a frame for every Pos.
  const vc::RunResult r = vc::Run(
      vc::Script().At(0).KeyDown(vc::Key::Down).At(4000).KeyUp(vc::Key::Down).At(5000).Tap(vc::Key::Esc));
  ExpectShows(r.frames[0].cells, "the first frame");
  if (key.num_lock) Press(*program_, "Num_Lock", milliseconds(30));

  const auto before_down = Clock::now();
  ASSERT_TRUE(program_->KeyDown(key.x_key));
  const auto after_down = Clock::now();
  std::this_thread::sleep_for(milliseconds(1500));
  const auto before_up = Clock::now();
  ASSERT_TRUE(program_->KeyUp(key.x_key));
  const auto after_up = Clock::now();
  if (key.num_lock) Press(*program_, "Num_Lock", milliseconds(30));  // the server's lock as it was

  vc::Screen steady;
  ASSERT_TRUE(program_->WaitSteady(&steady)) << "the screen did not settle";
  int pos = -1;
  for (const auto& f : r.frames) {
    if (program_->reader().Canonical(f.cells) == steady) pos = f.pos;
  }
  ASSERT_GT(pos, 0) << "the screen after the hold is no frame of a held Down\n"
                    << oracle::Diff(program_->reader().Canonical(r.frames[1].cells), steady);

  // The key was down for at least the time between the two commands'
  // returns and starts, and at most from the first's start to the second's
  // return. The first step comes at once, then one per refresh; pacing on
  // absolute deadlines catches up a late frame, so only a refresh at either
  // end is uncertain. 5% and 3 refreshes more below allow for a loaded
  // machine; a 60 Hz pace would fall short by 14%.
  const double shortest = std::chrono::duration<double>(before_up - after_down).count();
  const double longest = std::chrono::duration<double>(after_up - before_down).count();
  const int steps = pos - 1;
  std::printf("held %.3f to %.3f s: %d steps (%.1f to %.1f refreshes)\n", shortest, longest, steps,
              shortest * kRefreshHz, longest * kRefreshHz);
  EXPECT_GE(steps, std::floor(shortest * kRefreshHz * 0.95) - 3) << "held " << shortest << " s";
  EXPECT_LE(steps, std::ceil(longest * kRefreshHz) + 3) << "held " << longest << " s";
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowHeldKeyEndToEnd,
                         ::testing::Values(support::HeldKey{"CursorBlockDown", "Down", Key::Down, false},
                                           support::HeldKey{"KeypadDownNumLockOff", "KP_Down", Key::Down,
                                                            false},
                                           support::HeldKey{"KeypadTwoNumLockOn", "KP_2", Key::Down, true}),
                         support::CaseName());

TEST_F(WindowEndToEnd, EndAndHomeGlideThroughTheVirtualConsolesFrames) {
  const vc::RunResult r = vc::Run(vc::Script()
                                      .At(100)
                                      .KeyDown(vc::Key::End)
                                      .At(200)
                                      .KeyUp(vc::Key::End)
                                      .At(2000)
                                      .KeyDown(vc::Key::Home)
                                      .At(2100)
                                      .KeyUp(vc::Key::Home)
                                      .At(4000)
                                      .Tap(vc::Key::Esc));
  ASSERT_EQ(r.frames.back().pos, 1);
  const auto end_frame =
      std::find_if(r.frames.begin(), r.frames.end(), [](const auto& f) { return f.pos == 203; });
  ASSERT_NE(end_frame, r.frames.end());
  ExpectShows(r.frames[0].cells, "the first frame");

  ASSERT_TRUE(program_->KeyDown("End"));
  const auto to_end = FollowUntil(end_frame->cells, Screens(r), "End");
  ASSERT_TRUE(program_->KeyUp("End"));
  ASSERT_TRUE(program_->KeyDown("Home"));
  const auto to_home = FollowUntil(r.frames.back().cells, Screens(r), "Home");
  ASSERT_TRUE(program_->KeyUp("Home"));
  ASSERT_FALSE(HasFailure());
  std::printf("screens read during the glides: End %zu, Home %zu\n", to_end.size(), to_home.size());
}

TEST_F(WindowEndToEnd, HoverLightsTheEntryAndAClickGlidesToTheChapterAndFlashesItsHeading) {
  const vc::RunResult r = vc::Run(
      vc::Script().At(100).PointerTo(20, 23).At(500).LeftDown().At(1500).LeftUp().At(3000).Tap(vc::Key::Esc));
  ASSERT_EQ(r.pauses.size(), 1u);
  ASSERT_EQ(r.frames.back().pos, 32);
  ExpectShows(r.frames[0].cells, "the first frame");

  ASSERT_NO_FATAL_FAILURE(PointAtFirstEntry(r));
  if (HasFatalFailure()) return;

  ASSERT_TRUE(program_->ButtonDown(1));
  const auto seen = FollowUntil(r.frames.back().cells, Screens(r), "the chapter jump");
  ASSERT_TRUE(program_->ButtonUp(1));
  const vc::Screen flash = program_->reader().Canonical(r.pauses[0].cells);
  EXPECT_NE(std::find(seen.begin(), seen.end(), flash), seen.end())
      << "the heading's 300 ms flash was never on the screen";
}

// The heading's flash lasts its 300 ms pause: the frame after it comes no
// sooner than the glide and the pause after the click, and not seconds
// later. Times are taken before the click is sent and after the frame is
// read back, so a loaded machine can only lengthen what is measured.
TEST_F(WindowEndToEnd, TheHeadingFlashHoldsTheScreenForItsPause) {
  constexpr double kClickMs = 500;
  const vc::RunResult r =
      vc::Run(vc::Script().At(100).PointerTo(20, 23).At(kClickMs).Click(20, 23).At(3000).Tap(vc::Key::Esc));
  ASSERT_EQ(r.pauses.size(), 1u);
  ASSERT_EQ(r.pauses[0].ms, 300);
  // The glide from the click to the flash, less two refreshes for where the
  // click falls within a refresh, then the pause itself.
  const double glide_ms = (r.pauses[0].at_us - kClickMs * 1000) / 1000.0;
  const double least_ms = glide_ms - 2 * runs::kTickMs + r.pauses[0].ms;
  ExpectShows(r.frames[0].cells, "the first frame");
  ASSERT_NO_FATAL_FAILURE(PointAtFirstEntry(r));
  if (HasFatalFailure()) return;

  const auto sent = Clock::now();
  ASSERT_TRUE(server_->Xdo({"click", "1"}));
  const vc::Screen flash = program_->reader().Canonical(r.pauses[0].cells);
  const vc::Screen after = program_->reader().Canonical(r.frames.back().cells);
  vc::Screen got;
  ASSERT_TRUE(program_->WaitFor([&](const vc::Screen& s) { return s == flash; }, &got))
      << "the flash was never shown\n"
      << oracle::Diff(flash, got);
  ASSERT_TRUE(program_->WaitFor([&](const vc::Screen& s) { return s == after; }, &got))
      << oracle::Diff(after, got);
  const double seen_ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  // No later than the glide and 1.5 s either: a clock that runs ten times
  // too slow (a 3 s flash) fails however loaded the machine is.
  const double most_ms = glide_ms + 2 * runs::kTickMs + 1500;
  std::printf("click to the frame after the flash: %.0f ms (from %.0f to %.0f ms)\n", seen_ms, least_ms,
              most_ms);
  EXPECT_GE(seen_ms, least_ms);
  EXPECT_LE(seen_ms, most_ms);
}

// xdotool's click and key send the press and the release back to back, as
// a touchpad's tap does: a reader waiting for input must still see the
// press. (During a frame's wait, as on the PC, a press that is over before
// the loop looks is lost; so each comes once the screen has settled.)
TEST_F(WindowEndToEnd, AClickOrKeyTapWithPressAndReleaseTogetherIsSeen) {
  const vc::RunResult r = vc::Run(vc::Script()
                                      .At(100)
                                      .PointerTo(20, 23)
                                      .At(500)
                                      .Click(20, 23)
                                      .At(3000)
                                      .Tap(vc::Key::Home)
                                      .At(5000)
                                      .Tap(vc::Key::Esc));
  ASSERT_EQ(r.pauses.size(), 1u);
  ASSERT_EQ(r.frames.back().pos, 1);
  const auto at_chapter =
      std::find_if(r.frames.begin(), r.frames.end(), [](const auto& f) { return f.pos == 32; });
  ASSERT_NE(at_chapter, r.frames.end());
  ExpectShows(r.frames[0].cells, "the first frame");
  ASSERT_NO_FATAL_FAILURE(PointAtFirstEntry(r));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(server_->Xdo({"click", "1"}));
  FollowUntil(at_chapter->cells, Screens(r), "the chapter after a click");
  ASSERT_TRUE(server_->Xdo({"key", "Home"}));
  FollowUntil(r.frames.back().cells, Screens(r), "the first page after a tap of Home");
}

// The PC's mouse had no wheel: here a notch scrolls a line as a bar click
// does (X sends a notch as a click of button 5 down, 4 up).
TEST_F(WindowEndToEnd, WheelNotchesScrollALineEach) {
  const vc::RunResult r = vc::Run(
      vc::Script().At(100).PointerTo(40, 12).At(200).Wheel(4).At(1000).Wheel(-1).At(2000).Tap(vc::Key::Esc));
  ASSERT_EQ(r.frames.back().pos, 4);
  const auto at_five =
      std::find_if(r.frames.begin(), r.frames.end(), [](const auto& f) { return f.pos == 5; });
  ASSERT_NE(at_five, r.frames.end());
  ExpectShows(r.frames[0].cells, "the first frame");
  ASSERT_TRUE(program_->PointerToCell(40, 12));
  ASSERT_TRUE(server_->Xdo({"click", "--repeat", "4", "--delay", "30", "5"}));
  FollowUntil(at_five->cells, Screens(r), "four notches down");
  ASSERT_TRUE(server_->Xdo({"click", "4"}));
  FollowUntil(r.frames.back().cells, Screens(r), "a notch up");
}

TEST_F(WindowEndToEnd, RightButtonGlidesToTheContentsWithTheEntryUnderThePointerLit) {
  const vc::RunResult r =
      vc::Run(vc::Script().At(100).PointerTo(20, 4).At(500).RightDown().At(1500).RightUp().At(3000).Tap(
          vc::Key::Esc));
  ASSERT_EQ(r.frames.back().pos, 22);
  ASSERT_EQ(vc::AttrAt(r.frames.back().cells, 17, 4), 0x3F) << "entry 3 lit in the contents";
  ExpectShows(r.frames[0].cells, "the first frame");
  ASSERT_TRUE(program_->PointerToCell(20, 4));
  ExpectShows(runs::FrameWithPointer(1, 20, 4), "the pointer on row 4");
  ASSERT_TRUE(program_->ButtonDown(3));
  FollowUntil(r.frames.back().cells, Screens(r), "the right button");
  ASSERT_TRUE(program_->ButtonUp(3));
}

TEST_F(WindowEndToEnd, PointerLeavingTheWindowStaysOnTheNearestEdgeCell) {
  const vc::RunResult r =
      vc::Run(vc::Script().At(100).PointerTo(40, 10).At(200).PointerTo(79, 10).At(300).Tap(vc::Key::Esc));
  ExpectShows(r.frames[0].cells, "the first frame");
  ASSERT_TRUE(program_->PointerToCell(40, 10));
  ExpectShows(runs::FrameWithPointer(1, 40, 10), "the pointer in the window");
  const Geometry& g = program_->geometry();
  ASSERT_TRUE(program_->PointerToScreen(g.x + g.width + 40, g.y + g.height * 10 / 25 + 4));
  ExpectShows(r.frames.back().cells, "the pointer right of the window");
}

TEST_F(WindowEndToEnd, OtherKeysChangeNothing) {
  const vc::RunResult r = vc::Run(vc::Script().At(100).Tap(vc::Key::Esc));
  ExpectShows(r.frames[0].cells, "the first frame");
  for (const char* keysym : {"a", "Return", "space", "F1", "Tab", "Left", "Right", "Insert", "Delete", "KP_5",
                             "Control_L", "Alt_L", "Shift_L", "BackSpace"}) {
    ASSERT_NO_FATAL_FAILURE(Press(*program_, keysym, milliseconds(30)));
  }
  std::this_thread::sleep_for(milliseconds(200));
  vc::Screen steady;
  ASSERT_TRUE(program_->WaitSteady(&steady));
  EXPECT_EQ(steady, program_->reader().Canonical(r.frames[0].cells))
      << oracle::Diff(program_->reader().Canonical(r.frames[0].cells), steady);
  EXPECT_TRUE(program_->Running());
}

// The pointer cell reads the mouse in every frame, so it follows the mouse
// during a glide, while the hover test keeps to the cell read when the glide
// began.
TEST_F(WindowEndToEnd, RedCellFollowsTheMouseDuringAGlide) {
  constexpr int kFromCol = 40, kFromRow = 12, kToCol = 60, kToRow = 20;
  ASSERT_TRUE(program_->PointerToCell(kFromCol, kFromRow));
  ExpectShows(runs::FrameWithPointer(1, kFromCol, kFromRow), "the first page");
  std::vector<vc::Screen> allowed;
  std::vector<vc::Screen> moved;  // mid-glide screens with the red cell at its new place
  for (int pos : runs::Cat({{1}, runs::Glide(1, 203, 5)})) {
    allowed.push_back(oracle::Expected(kBuiltInIssue, pos, kFromCol, kFromRow, kFromCol, kFromRow));
    moved.push_back(program_->reader().Canonical(
        oracle::Expected(kBuiltInIssue, pos, kFromCol, kFromRow, kToCol, kToRow)));
    allowed.push_back(oracle::Expected(kBuiltInIssue, pos, kFromCol, kFromRow, kToCol, kToRow));
  }
  moved.pop_back();  // the last frame of the glide is not mid-glide
  const vc::Screen final_screen = oracle::Expected(kBuiltInIssue, 203, kToCol, kToRow, kToCol, kToRow);

  // One xdotool run: the pointer moves a moment after End goes down, so
  // nearly the whole glide runs with the mouse at its new place.
  int x, y;
  program_->CellCentre(kToCol, kToRow, &x, &y);
  ASSERT_TRUE(server_->Xdo({"keydown", "End", "mousemove", std::to_string(x), std::to_string(y)}));
  const auto seen = FollowUntil(final_screen, allowed, "End with the mouse moving");
  ASSERT_TRUE(program_->KeyUp("End"));
  const bool followed = std::any_of(seen.begin(), seen.end(), [&](const vc::Screen& s) {
    return std::find(moved.begin(), moved.end(), s) != moved.end();
  });
  EXPECT_TRUE(followed) << "none of the " << seen.size()
                        << " screens read during the glide showed the red cell where the mouse had gone";
}

TEST_F(WindowEndToEnd, ResizedWindowKeepsTheAspectWithBlackBordersAndMapsThePointerThroughIt) {
  const vc::RunResult r = vc::Run(vc::Script().At(100).PointerTo(20, 4).At(300).Tap(vc::Key::Esc));
  ExpectShows(r.frames[0].cells, "the first frame");
  // 1000x700 holds the picture once: 720x400 at (140, 150), black around.
  ASSERT_TRUE(program_->Resize(1000, 700));
  ExpectShows(r.frames[0].cells, "the first frame at scale 1");
  const auto shot = program_->Shot();
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(shot->width, 1000);
  int coloured = 0;
  for (int y = 0; y < shot->height; ++y) {
    for (int x = 0; x < shot->width; ++x) {
      const bool inside = x >= 140 && x < 860 && y >= 150 && y < 550;
      if (!inside && shot->At(x, y) != 0) ++coloured;
    }
  }
  EXPECT_EQ(coloured, 0) << "pixels outside the picture that are not black";
  ASSERT_TRUE(program_->PointerToCell(20, 4));
  ExpectShows(r.frames.back().cells, "the pointer's cell through the new scale");
}

TEST(WindowWithoutDisplayEndToEnd, SaysSoInOneLineAndExitsWithOne) {
  std::string err;
  const int code = support::RunCommand({QUILLMOR_WINDOW_PROGRAM}, {"DISPLAY=", "WAYLAND_DISPLAY="}, &err,
                                       support::kCommandLimit, support::Output::kStderr);
  EXPECT_EQ(code, 1);
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.back(), '\n') << err;
  EXPECT_NE(err.find("quillmor-window"), std::string::npos) << err;
}

}  // namespace
}  // namespace window_e2e
