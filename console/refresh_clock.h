// The 70 Hz refresh of the VGA's 80x25 text mode as a clock of absolute
// deadlines, so that frames keep the PC's pace whatever the host runs at.
//
// Pure and freestanding (every hosted backend and the web build use it):
// fed the monotonic time in nanoseconds. Refresh k begins at
// origin + k / 70 s. While the loop is busy, each retrace wait takes the
// refresh after the one the previous wait took, so a frame that ran late is
// caught up and the view still moves 70 times a second; a wait that comes
// more than a whole refresh late, or after the loop rested (waited for
// input or paused), takes the next refresh after now, as the PC's wait
// always does. Presenting is skipped for a wait whose refresh has
// already begun, so that a present that waits for a slower monitor or a
// slow terminal drops frames from the screen rather than slowing the
// reader down.
#pragma once

#include <stdint.h>

inline constexpr int64_t kNanosPerSecond = 1000000000;
inline constexpr int64_t kNanosPerMilli = 1000000;
inline constexpr int64_t kNanosPerMicro = 1000;

class RefreshClock {
 public:
  explicit RefreshClock(int64_t origin_ns) : origin_ns_(origin_ns) {}

  // A clock whose refresh 1, the first a wait from the origin on takes,
  // begins at first_ns: a clock whose phase is free (a terminal) puts it
  // just after the first wait, so the first frame goes out at once.
  static RefreshClock FirstRefreshAt(int64_t first_ns);

  struct Wait {
    int64_t deadline_ns;  // when the refresh begins: the wait returns then
    bool present;         // whether there is time to present before it

    // The deadline in whole microseconds, rounded up: a wait to it never
    // ends before the refresh begins.
    int64_t deadline_us() const { return (deadline_ns + kNanosPerMicro - 1) / kNanosPerMicro; }
  };

  // The refresh that a retrace wait beginning at now_ns waits for.
  Wait Next(int64_t now_ns);

  // Tells the clock that the loop rested (waited for input or paused) since
  // the last wait: the next wait takes the next refresh after its moment,
  // so a frame after a rest never comes twice within one refresh.
  void Rest() { rested_ = true; }

  // When refresh k begins.
  int64_t RefreshStart(int64_t k) const;

 private:
  int64_t origin_ns_;
  int64_t last_ = -2;    // the refresh the previous wait took
  bool rested_ = false;  // the loop rested since that wait
};
