// The table of the terminal's modes, through a model terminal: every mode
// is asked about before anything changes, the start puts each in its state,
// and after the undo and the restore each is as it was found where the
// terminal answered; where it did not, as the undo leaves it (the model
// keeps each mode by itself, so a mode the undo leaves alone stays as found).
#include "console/terminal/terminal_modes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vt_screen.h"

namespace {

using term::kStageBytes;
using term::kTerminalModes;
using term::ModeStage;
using term::Sent;
using term::TerminalMode;

constexpr int kSet = 1;
constexpr int kReset = 2;

std::string Restore(const term::FoundModes& found) {
  auto out = std::make_unique<term::ByteBuffer>();
  found.AppendRestore(*out);
  return std::string(out->view());
}

// What the start sends, stage by stage, and what the undo sends: the
// stages' undos the latest first, then the restore of the modes found.
std::string Start() {
  std::string bytes(term::kModeQueries.view());
  for (const auto& stage : kStageBytes) bytes += stage.change.view();
  return bytes;
}
std::string Undo(const term::FoundModes& found) {
  std::string bytes(found.WhereSetChange().undo.view());
  for (int i = 2; i >= 0; --i) bytes += kStageBytes[i].undo.view();
  return bytes + Restore(found);
}

// A model terminal with `mode` in `state` (1 set, 2 reset) before the start.
vt::Screen TerminalWith(const TerminalMode& mode, int state) {
  vt::Screen screen;
  screen.Feed("\x1b[?" + std::to_string(mode.number) + (state == kSet ? "h" : "l"));
  return screen;
}

TEST(TerminalModes, EveryModeIsAskedAboutOnceBeforeAnythingChanges) {
  const std::string start = Start();
  for (const TerminalMode& mode : kTerminalModes) {
    const std::string query = "\x1b[?" + std::to_string(mode.number) + "$p";
    const size_t at = start.find(query);
    ASSERT_NE(at, std::string::npos) << "mode " << mode.number << " is not asked about";
    EXPECT_LT(at, term::kModeQueries.size) << "mode " << mode.number << " asked after a change";
    EXPECT_EQ(start.find(query, at + 1), std::string::npos) << "mode " << mode.number << " asked twice";
  }
}

TEST(TerminalModes, TheStartSetsEachModeAndTheUndoGivesItBackAsFoundOrAtItsDefault) {
  for (const TerminalMode& mode : kTerminalModes) {
    for (const int found_state : {kSet, kReset}) {
      for (const bool answered : {true, false}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode.number << (found_state == kSet ? " set" : " reset")
                                        << (answered ? ", answered" : ", not answered"));
        vt::Screen screen = TerminalWith(mode, found_state);
        term::FoundModes found;
        if (answered) found.Note(mode.number, found_state);
        screen.Feed(Start() + std::string(found.WhereSetChange().change.view()));
        if (mode.at_start != Sent::kNothing) {
          EXPECT_EQ(screen.Mode(mode.number), mode.at_start == Sent::kSet) << "while the reader runs";
        }
        if (mode.reset_where_set && answered) {
          EXPECT_FALSE(screen.Mode(mode.number)) << "while the reader runs";
        }
        screen.Feed(Undo(found));
        const bool as_undone =
            mode.by_undo == Sent::kNothing ? found_state == kSet : mode.by_undo == Sent::kSet;
        const bool want = answered ? found_state == kSet : as_undone;
        EXPECT_EQ(screen.Mode(mode.number), want);
        EXPECT_TRUE(screen.errors().empty()) << screen.errors().front();
      }
    }
  }
}

TEST(TerminalModes, EachStagesRedoIsItsChangeAndItsUndoTouchesOnlyItsModes) {
  for (const ModeStage stage : {ModeStage::kScreen, ModeStage::kKeyboard, ModeStage::kMouse}) {
    const auto& bytes = kStageBytes[static_cast<int>(stage)];
    EXPECT_EQ(bytes.change.view(), term::ModeChange(stage).view());
    for (const TerminalMode& mode : kTerminalModes) {
      // A mode of another stage: the model terminal keeps it as it was.
      if (mode.stage == stage) continue;
      for (const int state : {kSet, kReset}) {
        vt::Screen screen = TerminalWith(mode, state);
        screen.Feed(std::string(bytes.change.view()) + std::string(bytes.undo.view()));
        EXPECT_EQ(screen.Mode(mode.number), state == kSet) << "mode " << mode.number;
      }
    }
  }
}

TEST(FoundModes, EachAnsweredModeIsGivenBackAsFound) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> answers;
    std::string restore;
  } cases[] = {
      {"nothing answered", {}, ""},
      {"all at their defaults", {{25, 1}, {7, 1}, {1000, 2}, {1003, 2}, {2004, 2}, {1004, 2}, {66, 2}}, ""},
      {"auto-wrap off, cursor hidden, mouse 1000 on",
       {{7, 2}, {25, 2}, {1000, 1}},
       "\x1b[?25l\x1b[?7l\x1b[?1000h"},
      {"mouse modes the start replaces",
       {{9, 1}, {1005, 1}, {1015, 1}, {1016, 1}},
       "\x1b[?1016h\x1b[?1015h\x1b[?1005h\x1b[?9h"},
      {"the alternate screen and the keypad's application mode", {{66, 1}, {1049, 1}}, "\x1b[?1049h\x1b="},
      {"for good", {{2004, 3}, {7, 4}}, "\x1b[?7l\x1b[?2004h"},
      {"not known, other modes, bad states", {{1006, 0}, {12, 1}, {1002, 7}, {1004, -1}}, ""},
      {"the last answer holds", {{1004, 1}, {1004, 2}}, ""},
  };
  for (const auto& c : cases) {
    term::FoundModes found;
    for (const auto& [mode, state] : c.answers) found.Note(mode, state);
    EXPECT_EQ(Restore(found), c.restore) << c.what;
  }
}

TEST(FoundModes, TheNumLockModeIsResetOnlyWhereTheTerminalHasItSet) {
  const struct {
    int state;  // 0: not answered
    const char* change;
    const char* undo;
  } cases[] = {{0, "", ""}, {1, "\x1b[?1035l", "\x1b[?1035h"}, {2, "", ""}, {3, "", ""}, {4, "", ""}};
  for (const auto& c : cases) {
    term::FoundModes found;
    if (c.state != 0) found.Note(1035, c.state);
    EXPECT_EQ(found.WhereSetChange().change.view(), c.change) << "state " << c.state;
    EXPECT_EQ(found.WhereSetChange().undo.view(), c.undo) << "state " << c.state;
    EXPECT_EQ(Restore(found), "") << "given back by its own undo, not as a mode found";
  }
}

}  // namespace
