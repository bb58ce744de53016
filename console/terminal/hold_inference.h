// Held keys on a terminal that reports no releases, read from the shape of
// the autorepeat. A pure class: presses and times in, the held key out.
//
// A key held down sends one press, then, after the autorepeat delay
// (typically 200-700 ms), the same key again at a steady short interval
// (typically 25-50 ms). Taps have no delay before their run: quick taps
// come at even gaps, slow ones too far apart to be repeats. So a key is
// taken as held from the second press that follows a delay-shaped gap at
// a repeat-shaped one, and let go once no press of it has come within a
// little more than the interval seen (well within two intervals). A press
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
  // The longest gap taken as an autorepeat interval (15 a second), and the
  // shortest a run's interval is taken to be (a jittery link may bring two
  // repeats in one read).
  static constexpr uint64_t kMaxIntervalUs = 66000;
  static constexpr uint64_t kMinIntervalUs = 20000;
  // Beyond one and a half intervals of the run: room for a link's jitter.
  static constexpr uint64_t kLetGoSlackUs = 8000;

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
  void Interrupt();

 private:
  bool in_run_ = false;
  Key key_ = Key::Esc;
  uint64_t last_us_ = 0;
  // The gap before the last press had the delay's shape, or followed a
  // hold of this run: a repeat-shaped gap next means the key is held.
  bool shaped_ = false;
  bool was_held_ = false;  // this run has been held
  bool held_ = false;
  uint64_t interval_us_ = 0;
  uint64_t let_go_at_us_ = 0;
};

}  // namespace term
