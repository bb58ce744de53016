#include "console/terminal/hold_inference.h"

namespace term {

namespace {

uint64_t ClampInterval(uint64_t gap_us) {
  if (gap_us < HoldInference::kMinIntervalUs) return HoldInference::kMinIntervalUs;
  if (gap_us > HoldInference::kMaxIntervalUs) return HoldInference::kMaxIntervalUs;
  return gap_us;
}

// How long after a repeat the hold lasts without another: one and a half
// intervals and the slack.
uint64_t HoldFor(uint64_t interval_us) {
  return interval_us + interval_us / 2 + HoldInference::kLetGoSlackUs;
}

}  // namespace

bool HoldInference::Press(Key key, uint64_t now_us) {
  if (!in_run_ || key != key_ || now_us < last_us_) {
    // The first press of a run: nothing before it to judge by.
    LetGo();
    in_run_ = true;
    key_ = key;
    last_us_ = now_us;
    return false;
  }
  const uint64_t gap = now_us - last_us_;
  last_us_ = now_us;
  if (held_ && now_us <= let_go_at_us_) {
    // The hold goes on; the interval follows the run's pace.
    interval_us_ = (3 * interval_us_ + ClampInterval(gap)) / 4;
    let_go_at_us_ = now_us + HoldFor(interval_us_);
    return true;
  }
  held_ = false;
  if (shaped_ && gap <= kMaxIntervalUs) {
    held_ = true;
    was_held_ = true;
    interval_us_ = ClampInterval(gap);
    let_go_at_us_ = now_us + HoldFor(interval_us_);
    return true;
  }
  // A repeat that came late after a hold of this run (a link's jitter)
  // counts as the delay's end again, so the next repeat resumes the hold.
  if (gap > kMaxDelayUs) was_held_ = false;
  shaped_ = gap <= kMaxDelayUs && (gap >= kMinDelayUs || was_held_);
  return false;
}

KeySet HoldInference::Held(uint64_t now_us) {
  if (held_ && now_us > let_go_at_us_) held_ = false;
  return held_ ? KeySet::Of(key_) : KeySet();
}

void HoldInference::Interrupt() {
  if (!held_) return;
  held_ = false;
  shaped_ = true;
}

void HoldInference::LetGo() {
  in_run_ = false;
  shaped_ = false;
  was_held_ = false;
  held_ = false;
  interval_us_ = 0;
  let_go_at_us_ = 0;
}

}  // namespace term
