#include "console/terminal/hold_inference.h"

namespace term {

namespace {

uint64_t ClampInterval(uint64_t gap_us) {
  if (gap_us < HoldInference::kMinIntervalUs) return HoldInference::kMinIntervalUs;
  if (gap_us > HoldInference::kMaxIntervalUs) return HoldInference::kMaxIntervalUs;
  return gap_us;
}

}  // namespace

HoldInference::Pace HoldInference::PaceNow() const {
  Pace pace;
  if (window_count_ < 2) return pace;
  const uint64_t first = window_[0];
  const uint64_t last = window_[window_count_ - 1];
  if (last == first) return pace;  // one moment's presses: no spacing yet
  // The repeats after the first arrival, over the time since it: presses
  // that came together in a burst stand for the time before them.
  int after_first = 0;
  int at_last = 0;
  uint64_t before_last = first;
  for (int i = 0; i < window_count_; ++i) {
    const uint64_t at = window_[i];
    if (at != first) ++after_first;
    if (at == last) {
      ++at_last;
    } else {
      before_last = at;
    }
  }
  // The longest of the latest gaps between arrivals: a link's bursts, or
  // its jitter, as it is now.
  int gaps = 0;
  for (int i = window_count_ - 1; i > 0 && gaps < kRecentGaps; --i) {
    const uint64_t gap = window_[i] - window_[i - 1];
    if (gap == 0) continue;
    ++gaps;
    if (gap > pace.longest_gap_us) pace.longest_gap_us = gap;
  }
  pace.known = true;
  pace.mean_us = (last - first) / static_cast<uint64_t>(after_first);
  pace.latest_us = (last - before_last) / static_cast<uint64_t>(at_last);
  return pace;
}

uint64_t HoldInference::HoldFor(const Pace& pace) {
  const uint64_t interval = ClampInterval(pace.mean_us);
  uint64_t hold = interval + interval / 2 + kLetGoSlackUs;
  const uint64_t over_longest_gap = pace.longest_gap_us + interval / 2;
  if (over_longest_gap > hold) hold = over_longest_gap;
  return hold < kMaxHoldUs ? hold : kMaxHoldUs;
}

bool HoldInference::Press(Key key, uint64_t now_us) {
  if (!in_run_ || key != key_ || now_us < last_us_ || now_us - last_us_ > kMaxDelayUs) {
    // The first press of a run: nothing before it to judge by. A gap
    // longer than any delay starts a run afresh too.
    LetGo();
    in_run_ = true;
    key_ = key;
    last_us_ = now_us;
    return false;
  }
  const uint64_t gap = now_us - last_us_;
  last_us_ = now_us;
  if (!armed_) {
    // Quick taps have no delay before them; the end of a delay is still a
    // press of its own, and the first of the repeats.
    if (gap < kMinDelayUs) return false;
    armed_ = true;
    window_[0] = now_us;
    window_count_ = 1;
    return false;
  }
  // The repeat joins the window; the oldest leave it.
  int drop = window_count_ == kWindowRepeats ? 1 : 0;
  while (drop < window_count_ && now_us - window_[drop] > kWindowUs) ++drop;
  for (int i = drop; i < window_count_; ++i) window_[i - drop] = window_[i];
  window_count_ -= drop;
  window_[window_count_++] = now_us;

  const Pace pace = PaceNow();
  if (held_ && now_us <= let_go_at_us_) {
    // The hold goes on.
    let_go_at_us_ = now_us + HoldFor(pace);
    return true;
  }
  held_ = pace.known && pace.mean_us <= kMaxIntervalUs && pace.latest_us <= kMaxIntervalUs;
  if (held_) let_go_at_us_ = now_us + HoldFor(pace);
  return held_;
}

KeySet HoldInference::Held(uint64_t now_us) {
  if (held_ && now_us > let_go_at_us_) held_ = false;
  return held_ ? KeySet::Of(key_) : KeySet();
}

void HoldInference::LetGo() {
  in_run_ = false;
  armed_ = false;
  held_ = false;
  let_go_at_us_ = 0;
  window_count_ = 0;
}

}  // namespace term
