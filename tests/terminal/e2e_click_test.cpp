// Clicks on a pty, as a terminal reports them: a press at a cell the
// pointer was never reported at acts there, in SGR and in X10 reports, a
// tap in one write or a press held, and a move after the click in the same
// write leaves the click where it was made. The harness plays the terminal
// and follows the screen through a model terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "document/issue_text.h"
#include "pty_run.h"
#include "support/frame_oracle.h"

namespace {

using e2e::PtyRun;

// Contents entry 4 is on line 26: on cell row 5 in the contents view (top
// line 22), its zone from column 17. Its chapter's heading is line 96, so
// the glide ends with line 95 on top.
constexpr int kContentsTop = 22;
constexpr int kEntryCol = 20;
constexpr int kEntryRow = 5;
constexpr int kChapterTop = 95;
constexpr uint8_t kHighlight = 0x3F;

// The screen a frame at top line pos shows with the hover at (hover_col,
// hover_row) and the red cell at (ptr_col, ptr_row), and with the heading
// under the glide's last frame flashed.
vc::Screen Shown(int pos, int hover_col, int hover_row, int ptr_col, int ptr_row, bool flash = false) {
  vc::Screen screen = oracle::Expected(kBuiltInIssue, pos, hover_col, hover_row, ptr_col, ptr_row);
  if (flash) {
    for (int x = 1; x <= 78; ++x) oracle::Recolour(screen, x, 2, kHighlight);
  }
  return screen;
}

bool Showing(const PtyRun& run, const vc::Screen& want) { return run.screen().DiffFrom(want).empty(); }

// A terminal's reports of the clicks the test makes, 1-based (X10 adds 32
// to every byte): the right button at cell (60,20), the left on entry 4,
// and a move with no button to the cell where the pointer starts.
struct Reports {
  const char* name;
  const char* right_click;
  const char* left_press;
  const char* left_release;
  const char* move_away;
};
const Reports kForms[] = {
    {"sgr", "\x1b[<2;61;21M\x1b[<2;61;21m", "\x1b[<0;21;6M", "\x1b[<0;21;6m", "\x1b[<35;41;13M"},
    {"x10", "\x1b[M\"]5\x1b[M#]5", "\x1b[M 5&", "\x1b[M#5&", "\x1b[MCI-"},
};

// How the left click comes.
enum class Way { InOneWrite, HeldAPass, MovedAwayInTheSameWrite };
const struct {
  Way way;
  const char* what;
} kWays[] = {
    {Way::InOneWrite, "press and release in one write"},
    {Way::HeldAPass, "the release 100 ms after the press"},
    {Way::MovedAwayInTheSameWrite, "a move away in the click's write"},
};

TEST(TerminalClickEndToEnd, AClickWithNoMoveBeforeItActsWhereItIsPressed) {
  // Each run: the right button, then the left on entry 4, neither with a
  // move report first. The right button glides to the contents; the left
  // one glides to the chapter and flashes its heading.
  for (const Reports& form : kForms) {
    for (const auto& [way, what] : kWays) {
      SCOPED_TRACE(testing::Message() << form.name << ", " << what);
      PtyRun run({});
      ASSERT_TRUE(run.started());
      ASSERT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1; })) << "no first frame";

      run.Send(form.right_click);
      const vc::Screen contents = Shown(kContentsTop, 60, 20, 60, 20);
      ASSERT_TRUE(run.PumpUntil([&] { return Showing(run, contents); }))
          << "the right button glides to the contents with the red cell where it was pressed\n"
          << run.screen().DiffFrom(contents);

      const std::string click = std::string(form.left_press) + form.left_release;
      int ptr_col = kEntryCol;
      int ptr_row = kEntryRow;
      if (way == Way::InOneWrite) {
        run.Send(click);
      } else if (way == Way::HeldAPass) {
        run.Send(form.left_press);
        run.Pump(100);
        run.Send(form.left_release);
      } else {
        run.Send(click + form.move_away);
        ptr_col = 40;
        ptr_row = 12;
      }
      // The glide's last frame keeps the hover to the click's cell (no entry
      // is there at the chapter) and draws the red cell where the pointer is.
      const vc::Screen flash = Shown(kChapterTop, kEntryCol, kEntryRow, ptr_col, ptr_row, true);
      ASSERT_TRUE(run.PumpUntil([&] { return Showing(run, flash); })) << "the heading never flashed\n"
                                                                      << run.screen().DiffFrom(flash);
      const vc::Screen after = Shown(kChapterTop, ptr_col, ptr_row, ptr_col, ptr_row);
      ASSERT_TRUE(run.PumpUntil([&] { return Showing(run, after); })) << run.screen().DiffFrom(after);
      run.Send("\x1b");
      int status = 0;
      ASSERT_TRUE(run.Wait(&status)) << "Esc did not end the reader";
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
  }
}

}  // namespace
