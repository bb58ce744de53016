// The input tracker's timing rules: legacy presses one pass each, exact
// keys with the keyboard protocol, taps one pass each however many came at
// once, the focus and the hidden page, the mouse's buttons and pointer;
// and the whole input path, bytes to what each pass sees, fed the same
// bytes split and grouped every way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/terminal/input_tracker.h"

namespace {

using term::InputEvent;
using term::InputTracker;
using term::KeyAction;

constexpr uint64_t kMs = 1000;

void ResetFlags() {
  for (const KeyEntry& entry : kKeyTable) FlagOf(KeyFlags, entry.key) = 0;
}

InputEvent KeyEvent(Key key, KeyAction action = KeyAction::Press) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = key;
  e.action = action;
  return e;
}

InputEvent Mouse(int col, int row, uint8_t button, bool release = false, bool motion = false,
                 bool wheel = false) {
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.col = col;
  e.row = row;
  e.button = button;
  e.release = release;
  e.motion = motion;
  e.wheel = wheel;
  return e;
}

class TrackerTest : public ::testing::Test {
 protected:
  TrackerTest() {
    ResetFlags();
    tracker.SetKeyboardInstalled(true);
  }

  // Events that arrived at time t, after a pass (window) or in a new wait
  // (a frame's wait, the pause).
  void Read(uint64_t t, std::initializer_list<InputEvent> events, bool window = true) {
    if (!window) tracker.WaitStarts();
    for (InputEvent e : events) {
      e.at_us = t;
      tracker.OnEvent(e);
    }
  }
  void Pass(uint64_t t) { tracker.PassStart(t); }

  // The tracker sets the program's own flags, through the keyboard
  // handler's intake.
  KeyFlagSet& flags = KeyFlags;
  InputTracker tracker;
};

TEST_F(TrackerTest, LegacyPressIsSeenByExactlyOnePass) {
  Read(0, {KeyEvent(Key::Down)});
  EXPECT_EQ(flags.Down, 0) << "set only when a pass takes it in";
  Pass(1 * kMs);
  EXPECT_EQ(flags.Down, 1);
  Pass(2 * kMs);
  EXPECT_EQ(flags.Down, 0);
  EXPECT_FALSE(tracker.HasWork());
}

TEST_F(TrackerTest, LegacyPressesQueueOnePerPass) {
  Read(0, {KeyEvent(Key::Down), KeyEvent(Key::Down), KeyEvent(Key::Up)});
  const struct { uint8_t up, down; } want[] = {{0, 1}, {0, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    Pass((1 + i) * kMs);
    EXPECT_EQ(flags.Up, want[i].up) << "pass " << i;
    EXPECT_EQ(flags.Down, want[i].down) << "pass " << i;
  }
}

TEST_F(TrackerTest, LegacyPressNoPassTookInTimeIsDropped) {
  // Taken in during a glide: a press waits 100 ms at the most for a pass,
  // so the first pass after the glide comes a millisecond too late for the
  // first press and just in time for the second.
  Read(499 * kMs, {KeyEvent(Key::PageDown)}, false);
  Read(500 * kMs, {KeyEvent(Key::End)}, false);
  Pass(600 * kMs);
  EXPECT_EQ(flags.PageDown, 0);
  EXPECT_EQ(flags.End, 1);
}

// The scan codes a tracker hands its intake, in order.
std::vector<uint8_t> g_codes;
bool RecordCode(uint8_t code) {
  g_codes.push_back(code);
  return true;
}

TEST(TrackerIntake, KeysReachTheFlagsAsTheKeyboardsScanCodes) {
  g_codes.clear();
  InputTracker t(RecordCode);
  t.SetKeyboardInstalled(true);
  t.OnEvent(KeyEvent(Key::Esc));
  t.OnEvent(KeyEvent(Key::PageDown));  // legacy: made at a pass, broken at the next
  t.PassStart(1 * kMs);
  t.PassStart(2 * kMs);
  t.SetExactKeys(true);
  t.OnEvent(KeyEvent(Key::Home));
  t.OnEvent(KeyEvent(Key::Home, KeyAction::Release));
  EXPECT_EQ(g_codes, (std::vector<uint8_t>{0x01, 0x51, 0xD1, 0x47, 0xC7}));
}

TEST_F(TrackerTest, EscLatchesWheneverItComes) {
  Read(0, {KeyEvent(Key::Esc)}, false);
  EXPECT_EQ(flags.Esc, 1);
  Pass(1000 * kMs);
  Read(1000 * kMs, {KeyEvent(Key::Esc, KeyAction::Release)});
  EXPECT_EQ(flags.Esc, 1);
}

TEST_F(TrackerTest, KeysBeforeTheKeyboardIsTakenOverDoNothing) {
  tracker.SetKeyboardInstalled(false);
  Read(0, {KeyEvent(Key::Esc), KeyEvent(Key::Down)});
  tracker.SetKeyboardInstalled(true);
  Pass(1 * kMs);
  EXPECT_EQ(flags.Esc, 0);
  EXPECT_EQ(flags.Down, 0);
}

TEST_F(TrackerTest, ExactKeysFollowPressRepeatAndRelease) {
  tracker.SetExactKeys(true);
  Read(0, {KeyEvent(Key::Up)});
  EXPECT_EQ(flags.Up, 1) << "at once, as the keyboard's make code";
  for (int i = 1; i <= 5; ++i) Pass(i * kMs);
  EXPECT_EQ(flags.Up, 1) << "held across passes";
  Read(10 * kMs, {KeyEvent(Key::Up, KeyAction::Repeat)}, false);
  EXPECT_EQ(flags.Up, 1);
  Read(20 * kMs, {KeyEvent(Key::Up, KeyAction::Release)}, false);
  EXPECT_EQ(flags.Up, 0);
}

TEST_F(TrackerTest, EscIsHeldUntilItsReleaseWithExactKeys) {
  tracker.SetExactKeys(true);
  Read(0, {KeyEvent(Key::Esc)});
  EXPECT_TRUE(tracker.esc_held());
  Read(1 * kMs, {KeyEvent(Key::Esc, KeyAction::Repeat)});
  EXPECT_TRUE(tracker.esc_held());
  Read(2 * kMs, {KeyEvent(Key::Esc, KeyAction::Release)});
  EXPECT_FALSE(tracker.esc_held());
  EXPECT_EQ(flags.Esc, 1);
}

TEST_F(TrackerTest, AnEscSentAsTheBareByteIsNotHeld) {
  // A terminal that takes the protocol but sends Esc as the ESC byte will
  // never report its release.
  tracker.SetExactKeys(true);
  InputEvent bare = KeyEvent(Key::Esc);
  bare.bare_byte = true;
  Read(0, {bare});
  EXPECT_EQ(flags.Esc, 1);
  EXPECT_FALSE(tracker.esc_held());
}

TEST_F(TrackerTest, NothingButEscActsWhileThePageIsHidden) {
  tracker.SetExactKeys(true);
  Read(0, {KeyEvent(Key::Down), Mouse(5, 5, 0)});
  ASSERT_EQ(flags.Down, 1);
  tracker.SetPageHidden(true);
  EXPECT_EQ(flags.Down, 0) << "a key held when the page goes is let go";
  EXPECT_FALSE(tracker.Left());
  Read(1 * kMs, {KeyEvent(Key::End), Mouse(6, 6, 2), Mouse(7, 7, 0, false, true)});
  Pass(2 * kMs);
  EXPECT_EQ(flags.End, 0);
  EXPECT_FALSE(tracker.Right());
  EXPECT_FALSE(tracker.Left());
  EXPECT_FALSE(tracker.HasWork());
  Read(3 * kMs, {KeyEvent(Key::Esc)});
  EXPECT_EQ(flags.Esc, 1);
  tracker.SetPageHidden(false);
  Read(4 * kMs, {KeyEvent(Key::Up)});
  EXPECT_EQ(flags.Up, 1) << "keys act again once the page shows";
}

TEST_F(TrackerTest, LosingTheFocusLetsGoOfEveryKeyAndButton) {
  // The releases happen in another window and are never reported.
  tracker.SetExactKeys(true);
  Read(0, {KeyEvent(Key::Down), KeyEvent(Key::PageUp), KeyEvent(Key::Esc), Mouse(5, 5, 0), Mouse(5, 5, 2)});
  Pass(1 * kMs);
  ASSERT_EQ(flags.Down, 1);
  ASSERT_TRUE(tracker.Left() && tracker.Right() && tracker.esc_held());
  InputEvent focus_out;
  focus_out.kind = InputEvent::Kind::FocusOut;
  Read(2 * kMs, {focus_out}, false);
  EXPECT_EQ(flags.Down, 0);
  EXPECT_EQ(flags.PageUp, 0);
  EXPECT_EQ(flags.Esc, 1) << "Esc stays latched";
  EXPECT_FALSE(tracker.esc_held()) << "its release will not come";
  Pass(3 * kMs);
  EXPECT_FALSE(tracker.Left());
  EXPECT_FALSE(tracker.Right());
  EXPECT_FALSE(tracker.HasWork());
}

TEST_F(TrackerTest, WhatWasPressedBeforeTheFocusWentCountsOnce) {
  // The events in the order they came: a press before the focus-out is a
  // step, then everything is let go.
  InputEvent focus_out;
  focus_out.kind = InputEvent::Kind::FocusOut;
  const struct {
    const char* name;
    bool exact;
    std::vector<InputEvent> events;
  } cases[] = {
      {"legacy press", false, {KeyEvent(Key::Up), focus_out}},
      {"exact press", true, {KeyEvent(Key::Up), focus_out}},
      {"exact tap", true, {KeyEvent(Key::Up), KeyEvent(Key::Up, KeyAction::Release), focus_out}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputTracker t;
    t.SetKeyboardInstalled(true);
    t.SetExactKeys(c.exact);
    for (InputEvent e : c.events) {
      e.at_us = 10 * kMs;
      t.OnEvent(e);
    }
    std::vector<int> seen;
    for (int i = 1; i <= 3; ++i) {
      t.PassStart((10 + i) * kMs);
      seen.push_back(flags.Up);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 0}));
  }
  // A click, the button still down as the focus goes: one pass sees it.
  Read(20 * kMs, {Mouse(5, 5, 0), focus_out});
  Pass(21 * kMs);
  EXPECT_TRUE(tracker.Left());
  Pass(22 * kMs);
  EXPECT_FALSE(tracker.Left());
}

TEST_F(TrackerTest, AButtonPressedBeyondThePageDoesNothing) {
  const struct {
    int col, row;
    bool acts;
  } cases[] = {{80, 25, true}, {81, 10, false}, {10, 26, false}, {200, 90, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
    Read(0, {Mouse(c.col, c.row, 0)});
    EXPECT_EQ(tracker.Left(), c.acts);
    Read(0, {Mouse(c.col, c.row, 2, false, true)});
    EXPECT_EQ(tracker.Right(), c.acts) << "a move with the button held";
    EXPECT_EQ(tracker.Col(), std::min(c.col, 80) - 1) << "the pointer parks on the edge";
    EXPECT_EQ(tracker.Row(), std::min(c.row, 25) - 1);
    Read(0, {Mouse(c.col, c.row, 0, true), Mouse(c.col, c.row, 2, true)});
    EXPECT_FALSE(tracker.Left());
    EXPECT_FALSE(tracker.Right());
  }
  // Pressed on the page, released beyond it: the release counts.
  Read(0, {Mouse(5, 5, 0)});
  Read(1 * kMs, {Mouse(90, 5, 0, true)});
  EXPECT_FALSE(tracker.Left());
}

TEST_F(TrackerTest, ExactKeyTappedWithinOneReadIsSeenByOnePass) {
  tracker.SetExactKeys(true);
  Read(0, {KeyEvent(Key::Home), KeyEvent(Key::Home, KeyAction::Release)});
  EXPECT_TRUE(tracker.HasWork());
  Pass(1 * kMs);
  EXPECT_EQ(flags.Home, 1);
  Pass(2 * kMs);
  EXPECT_EQ(flags.Home, 0);
}

TEST_F(TrackerTest, EveryTapIsOneStepHoweverManyCameAtOnce) {
  // Five taps of Down in one read (a batching link, or a quick hand), in a
  // pass or in a frame's wait, with releases or without: five passes see
  // Down, one each, in the order they came; the sixth sees nothing.
  for (bool exact : {false, true}) {
    for (bool window : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (exact ? "exact" : "legacy") << (window ? ", in a pass" : ", in a wait"));
      ResetFlags();
      InputTracker t;
      t.SetKeyboardInstalled(true);
      t.SetExactKeys(exact);
      if (!window) t.WaitStarts();
      for (int i = 0; i < 5; ++i) {
        InputEvent press = KeyEvent(i == 2 ? Key::Up : Key::Down);
        press.at_us = 5 * kMs;
        t.OnEvent(press);
        InputEvent release = KeyEvent(press.key, KeyAction::Release);
        release.at_us = 5 * kMs;
        t.OnEvent(release);
      }
      std::string seen;
      for (int i = 1; i <= 6; ++i) {
        t.PassStart((5 + 14 * i) * kMs);
        seen += flags.Up ? 'u' : flags.Down ? 'd' : '-';
        if (i < 6) {
          EXPECT_EQ(t.HasWork(), true) << "pass " << i;
          t.WaitStarts();  // each step draws a frame
        }
      }
      EXPECT_EQ(seen, "ddudd-");
    }
  }
}

TEST_F(TrackerTest, ExactKeyTappedDuringAGlideDoesNothing) {
  tracker.SetExactKeys(true);
  Read(0, {KeyEvent(Key::Home), KeyEvent(Key::Home, KeyAction::Release)}, false);
  Read(14 * kMs, {}, false);  // the glide's next frame begins its wait
  Pass(30 * kMs);
  EXPECT_EQ(flags.Home, 0);
}

TEST_F(TrackerTest, TapsReadDuringOneFrameWaitAreSeenByTheNextPass) {
  // A press and its release that come together while the last frame of a
  // movement waits for its refresh: the pass right after it sees them once.
  tracker.SetExactKeys(true);
  Read(0,
       {KeyEvent(Key::End), KeyEvent(Key::End, KeyAction::Release), Mouse(11, 1, 0), Mouse(11, 1, 0, true)},
       false);
  EXPECT_TRUE(tracker.HasWork());
  Pass(5 * kMs);
  EXPECT_EQ(flags.End, 1);
  EXPECT_TRUE(tracker.Left());
  Pass(6 * kMs);
  EXPECT_EQ(flags.End, 0);
  EXPECT_FALSE(tracker.Left());
}

TEST_F(TrackerTest, PointerStartsAtTheResetPositionAndIsClamped) {
  EXPECT_EQ(tracker.Col(), 40);
  EXPECT_EQ(tracker.Row(), 12);
  const struct {
    int col, row;
    uint8_t want_col, want_row;
  } cases[] = {{1, 1, 0, 0}, {80, 25, 79, 24}, {200, 90, 79, 24}, {0, 0, 0, 0}, {17, 3, 16, 2}};
  for (const auto& c : cases) {
    Read(0, {Mouse(c.col, c.row, 3, false, true)});
    EXPECT_EQ(tracker.Col(), c.want_col) << c.col;
    EXPECT_EQ(tracker.Row(), c.want_row) << c.row;
  }
}

TEST_F(TrackerTest, ButtonsFollowPressAndRelease) {
  Read(0, {Mouse(5, 5, 0)});
  EXPECT_TRUE(tracker.Left());
  EXPECT_FALSE(tracker.Right());
  Read(1 * kMs, {Mouse(5, 5, 2)});
  EXPECT_TRUE(tracker.Left());
  EXPECT_TRUE(tracker.Right());
  Read(2 * kMs, {Mouse(5, 5, 0, true)});
  EXPECT_FALSE(tracker.Left());
  EXPECT_TRUE(tracker.Right());
  Read(3 * kMs, {Mouse(5, 5, 1), Mouse(5, 5, 0, false, false, true)});
  EXPECT_TRUE(tracker.Right());
  EXPECT_FALSE(tracker.Left()) << "middle button and wheel change nothing";
}

TEST_F(TrackerTest, WheelNotchesWaitToBeTakenOneAtATime) {
  InputEvent down = Mouse(5, 5, 1, false, false, true);
  down.notch = 1;
  InputEvent up = Mouse(5, 5, 0, false, false, true);
  up.notch = -1;
  Read(0, {down, down});
  EXPECT_EQ(tracker.TakeWheel(), 1);
  EXPECT_EQ(tracker.TakeWheel(), 1);
  EXPECT_EQ(tracker.TakeWheel(), 0) << "two notches, two lines";
  Read(1 * kMs, {down, down, down, up});
  EXPECT_EQ(tracker.TakeWheel(), -1) << "a turn back drops the notches left";
  EXPECT_EQ(tracker.TakeWheel(), 0);
  EXPECT_FALSE(tracker.Left());
}

TEST_F(TrackerTest, MoveWithoutButtonEndsAPressWhoseReleaseWasLost) {
  Read(0, {Mouse(5, 5, 0), Mouse(5, 5, 2)});
  Read(1 * kMs, {Mouse(6, 5, 3, false, true)});
  EXPECT_FALSE(tracker.Left());
  EXPECT_FALSE(tracker.Right());
}

TEST_F(TrackerTest, ClickWithinOneReadIsSeenByOnePass) {
  Read(0, {Mouse(5, 1, 0), Mouse(5, 1, 0, true)});
  EXPECT_TRUE(tracker.HasWork());
  Pass(1 * kMs);
  EXPECT_TRUE(tracker.Left());
  Pass(2 * kMs);
  EXPECT_FALSE(tracker.Left());
}

TEST_F(TrackerTest, APassShownAClickSeesItsCellAndTheFramesAfterItThePointer) {
  // A click and a move away, read together: the pass given the click sees
  // where it was pressed (its hover and its button rules act there); the
  // frames that pass draws, each after a wait, show the pointer moved on.
  Read(0, {Mouse(21, 6, 0), Mouse(21, 6, 0, true), Mouse(41, 13, 3, false, true)});
  Pass(1 * kMs);
  EXPECT_TRUE(tracker.Left());
  EXPECT_EQ(tracker.Col(), 20);
  EXPECT_EQ(tracker.Row(), 5);
  tracker.WaitStarts();
  EXPECT_EQ(tracker.Col(), 40);
  EXPECT_EQ(tracker.Row(), 12);
  Pass(20 * kMs);
  EXPECT_FALSE(tracker.Left());
  EXPECT_EQ(tracker.Col(), 40);
  EXPECT_EQ(tracker.Row(), 12);
}

TEST_F(TrackerTest, ClickDuringAGlideLeavesOnlyItsFinalState) {
  Read(0, {Mouse(5, 1, 2), Mouse(5, 1, 2, true)}, false);
  Read(1 * kMs, {Mouse(7, 3, 0)}, false);
  Read(2 * kMs, {Mouse(9, 4, 0, true)}, false);
  Pass(3 * kMs);
  EXPECT_FALSE(tracker.Right());
  EXPECT_FALSE(tracker.Left());
  EXPECT_EQ(tracker.Col(), 8);
  EXPECT_EQ(tracker.Row(), 3);
  // A button still held after the glide acts then.
  Read(4 * kMs, {Mouse(9, 4, 2)}, false);
  Pass(5 * kMs);
  EXPECT_TRUE(tracker.Right());
}

}  // namespace
