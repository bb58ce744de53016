#include "console/refresh_clock.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kSecond = 1000000000;
constexpr int64_t kOrigin = 5 * kSecond;

TEST(RefreshClock, BackToBackWaitsReturnAtSeventyRefreshesASecond) {
  RefreshClock clock(kOrigin);
  int64_t now = kOrigin;
  int64_t last = -1;
  for (int i = 1; i <= 140; ++i) {
    const RefreshClock::Wait w = clock.Next(now);
    EXPECT_TRUE(w.present);
    EXPECT_GT(w.deadline_ns, now);
    EXPECT_GT(w.deadline_ns, last);
    EXPECT_EQ(w.deadline_ns, kOrigin + i * kSecond / 70) << i;
    last = w.deadline_ns;
    now = w.deadline_ns + 100000;  // a frame of 0.1 ms
  }
  EXPECT_EQ(last, kOrigin + 2 * kSecond) << "no drift over 140 refreshes";
}

TEST(RefreshClock, AFrameLateByLessThanARefreshIsCaughtUpWithoutPresenting) {
  RefreshClock clock(kOrigin);
  const RefreshClock::Wait first = clock.Next(kOrigin);
  // The frame after it took 20 ms: refresh 2 has begun, refresh 3 not yet.
  const int64_t late = first.deadline_ns + 20000000;
  const RefreshClock::Wait second = clock.Next(late);
  EXPECT_EQ(second.deadline_ns, clock.RefreshStart(2));
  EXPECT_LE(second.deadline_ns, late) << "returns at once";
  EXPECT_FALSE(second.present);
  const RefreshClock::Wait third = clock.Next(late + 100000);
  EXPECT_EQ(third.deadline_ns, clock.RefreshStart(3));
  EXPECT_TRUE(third.present);
}

TEST(RefreshClock, AfterAnIdleSpellTheNextRefreshAfterNowIsTaken) {
  RefreshClock clock(kOrigin);
  clock.Next(kOrigin);
  const int64_t much_later = kOrigin + 3 * kSecond + 1000;  // refresh 210 under way
  const RefreshClock::Wait w = clock.Next(much_later);
  EXPECT_EQ(w.deadline_ns, clock.RefreshStart(211));
  EXPECT_TRUE(w.present);
}

TEST(RefreshClock, AfterARestANewFrameWaitsForTheNextRefreshEvenIfOneIsUnderWay) {
  RefreshClock clock(kOrigin);
  const int64_t first = clock.Next(kOrigin).deadline_ns;  // refresh 1
  // The loop waited for input and a key came 20 ms later, in refresh 2: a
  // busy loop would catch refresh 2 up, a rested one waits for refresh 3.
  const int64_t key_at = first + 20000000;
  clock.Rest();
  const RefreshClock::Wait w = clock.Next(key_at);
  EXPECT_EQ(w.deadline_ns, clock.RefreshStart(3));
  EXPECT_TRUE(w.present);
  // The rest counts for one wait only: a late frame after it is caught up.
  const RefreshClock::Wait late = clock.Next(w.deadline_ns + 20000000);
  EXPECT_EQ(late.deadline_ns, clock.RefreshStart(4));
  EXPECT_FALSE(late.present);
}

TEST(RefreshClock, NeverTheSameRefreshTwice) {
  RefreshClock clock(kOrigin);
  int64_t previous = -1;
  // Waits at odd moments, some late, some early.
  const int64_t steps[] = {0, 3000000, 14285714, 30000000, 1000, 50000000, 14000000, 1, 2, 3};
  int64_t now = kOrigin;
  for (int64_t step : steps) {
    now += step;
    const RefreshClock::Wait w = clock.Next(now);
    EXPECT_GT(w.deadline_ns, previous);
    previous = w.deadline_ns;
    if (w.deadline_ns > now) now = w.deadline_ns;
  }
}

TEST(RefreshClock, AClockStartedAtItsFirstRefreshKeepsThePaceFromThere) {
  // As the terminal starts its clock at the first retrace wait: refresh 1
  // just after that wait, so its frame is presented at once.
  const int64_t first_wait = kOrigin + 123456789;
  RefreshClock clock = RefreshClock::FirstRefreshAt(first_wait + 1);
  const RefreshClock::Wait first = clock.Next(first_wait);
  EXPECT_EQ(first.deadline_ns, first_wait + 1);
  EXPECT_TRUE(first.present);
  EXPECT_EQ(first.deadline_us(), (first_wait + 1 + 999) / 1000) << "the wait ends within a microsecond";
  int64_t now = first.deadline_ns;
  for (int i = 1; i <= 70; ++i) {
    const RefreshClock::Wait w = clock.Next(now);
    // i refreshes after the first, to the nanosecond the division rounds.
    EXPECT_GE(w.deadline_ns - (first_wait + 1), i * kSecond / 70) << i;
    EXPECT_LE(w.deadline_ns - (first_wait + 1), i * kSecond / 70 + 1) << i;
    EXPECT_TRUE(w.present) << i;
    now = w.deadline_ns + 100000;
  }
  EXPECT_EQ(clock.RefreshStart(71), first_wait + 1 + kSecond) << "a second after the first refresh";
}

TEST(RefreshClock, AClockWhoseFirstRefreshBeginsAtTheWaitTakesTheNextOne) {
  // Refresh 1 has begun at the wait's own moment: the wait takes refresh 2,
  // a whole refresh later, which is why the terminal starts it just after.
  RefreshClock clock = RefreshClock::FirstRefreshAt(kOrigin);
  const RefreshClock::Wait w = clock.Next(kOrigin);
  EXPECT_EQ(w.deadline_ns, kOrigin + kSecond / 70);
  EXPECT_EQ(w.deadline_ns, clock.RefreshStart(2));
  EXPECT_TRUE(w.present);
}

}  // namespace
