// The modes found at the start: only those answered, and only where the
// undo would leave them otherwise, are given back.
#include "console/terminal/found_modes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Copies the view out, as the buffer it looks into is freed on return.
std::string Restore(const term::FoundModes& found) {
  auto out = std::make_unique<term::ByteBuffer>();
  found.AppendRestore(*out);
  return std::string(out->view());
}

// States are as in a DECRPM reply: 1 set, 2 reset, 3 and 4 the same for good, 0 not known.
// Auto-wrap (7) answered as 2 yields \x1b[?7l, as 1 nothing. The output keeps an order of its own:
// 7 noted before 25 is still written after it.
TEST(FoundModes, EachAnsweredModeIsGivenBackAsFound) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> answers;
    std::string restore;
  } cases[] = {
      {"nothing answered", {}, ""},
      {"all at their defaults", {{25, 1}, {7, 1}, {1000, 2}, {1003, 2}, {2004, 2}, {1004, 2}}, ""},
      {"auto-wrap off, cursor hidden, mouse 1000 on",
       {{7, 2}, {25, 2}, {1000, 1}},
       "\x1b[?25l\x1b[?7l\x1b[?1000h"},
      {"for good", {{2004, 3}, {7, 4}}, "\x1b[?7l\x1b[?2004h"},
      {"not known, other modes, bad states", {{1006, 0}, {12, 1}, {1002, 7}, {1004, -1}}, ""},
      {"the last answer holds", {{1004, 1}, {1004, 2}}, ""},
  };
  for (const auto& c : cases) {
    term::FoundModes found;
    // Noted in the order listed, which matters for a repeated mode: 1004 as 1, then as 2, ends as
    // reset and writes nothing.
    for (const auto& [mode, state] : c.answers) found.Note(mode, state);
    EXPECT_EQ(Restore(found), c.restore) << c.what;
  }
}

TEST(FoundModes, TheNumLockModeIsToBeResetOnlyWhereTheTerminalHasItSet) {
  const struct {
    int state;  // 0: not answered
    bool reset;
  } cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, false}};
  for (const auto& c : cases) {
    term::FoundModes found;
    if (c.state != 0) found.Note(1035, c.state);
    EXPECT_EQ(found.num_lock_digits_set(), c.reset) << "state " << c.state;
    EXPECT_EQ(Restore(found), "") << "given back by its own undo, not as a mode found";
  }
  // A terminal reports a mode only when asked, so without this query the state would stay
  // unanswered.
  EXPECT_NE(term::FoundModes::kQueries.find("\x1b[?1035$p"), std::string_view::npos);
}

}  // namespace
