// Held keys on a terminal that reports no releases, read from the shape of
// the autorepeat. A pure class: presses with their arrival times in, the
// held key out.
//
// A key held down sends one press, then, after the autorepeat delay
// (typically 200-700 ms), the same key again and again at a steady short
// interval (typically 25-67 ms). Taps have no delay before their run: quick
// taps come at even gaps, slow ones too far apart to be repeats. So a run
// of presses of one key counts as a hold once a delay-shaped gap has come
// (kMinDelayUs to kMaxDelayUs) and the repeats after it come at a repeat's
// pace: judged over a window of the run's latest repeats, by their count
// and mean spacing, and not by one gap alone, so that one late repeat, a
// link's jitter or a link that delivers in bursts (several repeats at one
// moment, then a pause) does not undo the hold. The arrival that starts or
// takes up a hold must itself keep that pace (its presses over the gap
// before it), so that a tap soon after a hold is a tap.
//
// A hold is let go once no repeat has come for a little more than the
// run's interval, or than the longest of the latest gaps between its
// arrivals (a link's bursts or jitter), and never later than kMaxHoldUs
// after the last repeat. After a
// late repeat, or when the tracker interrupts a hold (the focus lost, the
// page hidden a moment), the repeats that go on take it up again. A press
// of another key ends the run, as autorepeat goes on only for the key
// pressed last.
//
// Before the hold is seen (the first press and the delay's end) each press
// is a step of its own, as the tracker's other presses are.
#pragma once

#include <stdint.h>

#include "console/key_flags.h"
#include "console/terminal/item_set.h"

namespace term {

class HoldInference {
 public:
  // The gaps the autorepeat delay is taken to lie between.
  static constexpr uint64_t kMinDelayUs = 150000;
  static constexpr uint64_t kMaxDelayUs = 1000000;
  // The longest mean spacing taken as an autorepeat: 15 a second (66.7 ms)
  // with room to spare, and the shortest a run's interval is taken to be.
  static constexpr uint64_t kMaxIntervalUs = 75000;
  static constexpr uint64_t kMinIntervalUs = 20000;
  // The window the pace is judged over: the run's latest repeats, this
  // many at the most, that came within kWindowUs of the last.
  static constexpr int kWindowRepeats = 16;
  static constexpr uint64_t kWindowUs = 600000;
  // How many of the latest gaps between arrivals say how long the link
  // may keep a repeat back.
  static constexpr int kRecentGaps = 4;
  // Beyond one and a half intervals of the run: room for a link's jitter.
  static constexpr uint64_t kLetGoSlackUs = 8000;
  // The longest a hold outlasts its last repeat, whatever the link.
  static constexpr uint64_t kMaxHoldUs = 350000;

  // A press (or autorepeat) of a movement key at now_us. True when it is
  // part of a hold, so that it is no step of its own.
  bool Press(Key key, uint64_t now_us);

  // Another key (one that is never taken as held) was pressed: the run of
  // repeats, and any hold, ends.
  void OtherKey() { LetGo(); }

  // The key held at now_us, if any. A hold whose repeats have stopped is
  // let go here.
  KeySet Held(uint64_t now_us);

  // When the hold under way is let go unless another repeat comes; 0 when
  // no key is held.
  uint64_t LetGoAt() const { return held_ ? let_go_at_us_ : 0; }

  // Every hold and run ends.
  void LetGo();

  // The hold under way is let go (the page hidden, the focus lost), but
  // the run is kept: once its repeats go on, the key is held again.
  void Interrupt() { held_ = false; }

 private:
  // What the window shows of the run's pace.
  struct Pace {
    bool known = false;      // two arrivals at least
    uint64_t mean_us = 0;    // the spacing of the repeats after the first arrival
    uint64_t latest_us = 0;  // the last arrival's spacing: its gap over its presses
    uint64_t longest_gap_us = 0;
  };
  Pace PaceNow() const;
  // How long after the last repeat the hold lasts.
  static uint64_t HoldFor(const Pace& pace);

  bool in_run_ = false;
  Key key_ = Key::Esc;
  uint64_t last_us_ = 0;
  bool armed_ = false;  // a delay-shaped gap has come in this run
  bool held_ = false;
  uint64_t let_go_at_us_ = 0;
  // The arrival times of the run's latest repeats, oldest first.
  uint64_t window_[kWindowRepeats] = {};
  int window_count_ = 0;
};

}  // namespace term
