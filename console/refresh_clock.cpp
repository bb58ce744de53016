#include "console/refresh_clock.h"

#include "console/pc.h"

int64_t RefreshClock::RefreshStart(int64_t k) const {
  // k * 10^9 / 70 without drifting: whole seconds first, then the rest.
  return origin_ns_ + (k / kRefreshHz) * kNanosPerSecond + (k % kRefreshHz) * kNanosPerSecond / kRefreshHz;
}

RefreshClock RefreshClock::FirstRefreshAt(int64_t first_ns) {
  RefreshClock clock(0);
  clock.origin_ns_ = first_ns - clock.RefreshStart(1);
  return clock;
}

RefreshClock::Wait RefreshClock::Next(int64_t now_ns) {
  // The refresh under way at now_ns (or -1 before the origin).
  int64_t current = now_ns < origin_ns_ ? -1 : (now_ns - origin_ns_) * kRefreshHz / kNanosPerSecond;
  while (RefreshStart(current + 1) <= now_ns) ++current;  // integer rounding
  int64_t k = last_ + 1;
  // More than a whole refresh late, or after a rest: a late frame is caught
  // up only while the loop keeps drawing.
  if (k < current || rested_) k = current + 1 > k ? current + 1 : k;
  rested_ = false;
  last_ = k;
  const int64_t deadline = RefreshStart(k);
  return Wait{deadline, now_ns < deadline};
}
