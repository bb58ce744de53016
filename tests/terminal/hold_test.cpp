// Held keys read from the autorepeat on a terminal without releases: timed
// press sequences through the tracker, with a pass at every refresh as the
// reader makes while the view moves, and the steps each key made counted;
// the presses as a local terminal sends them and as links deliver them
// (in bursts, late, with jitter), and holds interrupted by the focus or a
// moment of a small terminal.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "console/terminal/hold_inference.h"
#include "console/terminal/input_tracker.h"

namespace {

using term::HoldInference;
using term::InputEvent;
using term::InputTracker;

constexpr uint64_t kMs = 1000;
// A refresh of the 70 Hz display, rounded down.
constexpr uint64_t kRefreshUs = 1000000 / 70;

struct Press {
  // What happened: a key's press, or the focus or the page's visibility
  // changing.
  enum class What : uint8_t { Key, FocusOut, FocusIn, Hide, Show };
  uint64_t at_us;
  Key key;
  What what = What::Key;
};

// Presses of key: one at start_us, then (a hold) the autorepeat after
// delay_ms at interval_ms while before end_ms.
std::vector<Press> Hold(Key key, double start_ms, double delay_ms, double interval_ms, double end_ms) {
  std::vector<Press> presses = {{static_cast<uint64_t>(start_ms * kMs), key}};
  for (double t = start_ms + delay_ms; t < end_ms; t += interval_ms) {
    presses.push_back({static_cast<uint64_t>(t * kMs), key});
  }
  return presses;
}

// count taps of key, gap_ms apart from start_ms.
std::vector<Press> Taps(Key key, double start_ms, double gap_ms, int count) {
  std::vector<Press> presses;
  for (int i = 0; i < count; ++i)
    presses.push_back({static_cast<uint64_t>((start_ms + i * gap_ms) * kMs), key});
  return presses;
}

std::vector<Press> operator+(std::vector<Press> a, const std::vector<Press>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the passes saw of one key.
struct Seen {
  int steps = 0;              // passes that saw its flag
  uint64_t last_step_us = 0;  // when the last of them was
};

// Runs the presses (in time order, each read on its own during a frame's
// wait) with a pass at every refresh up to until_ms, but none within
// [glide_from_ms, glide_to_ms) (a glide: no pass tests the flags).
class Loop {
 public:
  Loop() {
    for (const KeyEntry& entry : kKeyTable) FlagOf(KeyFlags, entry.key) = 0;
    tracker_.SetKeyboardInstalled(true);
  }

  Seen Run(const std::vector<Press>& presses, Key watched, double until_ms, double glide_from_ms = 0,
           double glide_to_ms = 0) {
    Seen seen;
    size_t next = 0;
    for (uint64_t t = kRefreshUs; t <= until_ms * kMs; t += kRefreshUs) {
      for (; next < presses.size() && presses[next].at_us <= t; ++next) {
        tracker_.WaitStarts();
        const Press& p = presses[next];
        if (p.what == Press::What::Hide || p.what == Press::What::Show) {
          tracker_.SetPageHidden(p.what == Press::What::Hide);
          continue;
        }
        InputEvent e;
        e.kind = p.what == Press::What::FocusOut  ? InputEvent::Kind::FocusOut
                 : p.what == Press::What::FocusIn ? InputEvent::Kind::FocusIn
                                                  : InputEvent::Kind::Key;
        e.at_us = p.at_us;
        e.key = p.key;
        tracker_.OnEvent(e);
      }
      if (t >= glide_from_ms * kMs && t < glide_to_ms * kMs) continue;
      tracker_.PassStart(t);
      if (FlagOf(KeyFlags, watched) != 0) {
        ++seen.steps;
        seen.last_step_us = t;
      }
    }
    return seen;
  }

  InputTracker& tracker() { return tracker_; }

 private:
  InputTracker tracker_;
};

// Passes in (from_us, to_us].
int PassesBetween(uint64_t from_us, uint64_t to_us) {
  return static_cast<int>(to_us / kRefreshUs) - static_cast<int>(from_us / kRefreshUs);
}

TEST(HeldByAutorepeat, TapsStayOneStepEach) {
  const struct {
    const char* name;
    std::vector<Press> presses;
    int steps;
  } cases[] = {
      {"one tap", Taps(Key::Down, 100, 0, 1), 1},
      {"taps 50 ms apart", Taps(Key::Down, 100, 50, 30), 30},
      {"taps 80 ms apart", Taps(Key::Down, 100, 80, 20), 20},
      {"taps 150 ms apart", Taps(Key::Down, 100, 150, 12), 12},
      {"taps 300 ms apart", Taps(Key::Down, 100, 300, 6), 6},
      // A tap, a pause as long as an autorepeat delay, one more tap.
      {"two taps 400 ms apart", Taps(Key::Down, 100, 400, 2), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loop loop;
    EXPECT_EQ(loop.Run(c.presses, Key::Down, 4000).steps, c.steps);
    EXPECT_EQ(loop.tracker().Deadline(), 0u) << "no hold was seen";
  }
}

TEST(HeldByAutorepeat, AHoldMovesOnEveryRefreshUntilItsRepeatsStop) {
  const struct {
    double delay_ms, interval_ms;
  } cases[] = {{250, 40}, {250, 25}, {660, 40}, {660, 25}, {500, 66}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delay_ms << " ms delay, " << c.interval_ms << " ms interval");
    Loop loop;
    const std::vector<Press> hold = Hold(Key::Down, 100, c.delay_ms, c.interval_ms, 2100);
    const uint64_t held_from = hold[2].at_us;  // the second repeat shows the hold
    const uint64_t last = hold.back().at_us;
    const Seen seen = loop.Run(hold, Key::Down, 3000);
    // The press and the first repeat one step each, then every refresh
    // from the second repeat to the last.
    EXPECT_GE(seen.steps, 2 + PassesBetween(held_from, last));
    // Let go within two intervals of the last repeat.
    EXPECT_LE(seen.last_step_us, last + static_cast<uint64_t>(2 * c.interval_ms * kMs));
    EXPECT_GT(seen.last_step_us, last) << "held up to the last repeat";
  }
}

TEST(HeldByAutorepeat, AHoldEndedMidRunIsLetGoAndATapAfterItIsOneStep) {
  Loop loop;
  const std::vector<Press> hold = Hold(Key::PageDown, 0, 500, 40, 1000);
  const uint64_t last = hold.back().at_us;
  const Seen held = loop.Run(hold, Key::PageDown, 1500);
  EXPECT_LE(held.last_step_us, last + 80 * kMs);
  // A tap long after: one step, not a hold resumed.
  Loop after;
  const Seen tapped = after.Run(hold + Taps(Key::PageDown, 1700, 0, 1), Key::PageDown, 2500);
  EXPECT_EQ(tapped.steps, held.steps + 1);
}

TEST(HeldByAutorepeat, TwoKeysAlternatedAreOneStepEach) {
  // Down and Up taken by turns at autorepeat pace: no run of one key.
  std::vector<Press> presses;
  for (int i = 0; i < 20; ++i)
    presses.push_back({static_cast<uint64_t>(300 + i * 40) * kMs, i % 2 ? Key::Up : Key::Down});
  Loop loop;
  EXPECT_EQ(loop.Run(presses, Key::Down, 2000).steps, 10);
  Loop again;
  EXPECT_EQ(again.Run(presses, Key::Up, 2000).steps, 10);
}

TEST(HeldByAutorepeat, AnotherKeyEndsTheRun) {
  const struct { Key other; } cases[] = {{Key::Up}, {Key::End}, {Key::Home}, {Key::PageUp}};
  for (const auto& c : cases) {
    SCOPED_TRACE(EntryOf(c.other).name);
    // Down held; the other key pressed at 1000 ms stops its autorepeat.
    const std::vector<Press> presses = Hold(Key::Down, 0, 500, 40, 1000) + Taps(c.other, 1000, 0, 1);
    Loop loop;
    const Seen down = loop.Run(presses, Key::Down, 2000);
    EXPECT_LE(down.last_step_us, 1000 * kMs) << "let go at the other key's press";
    Loop other;
    EXPECT_EQ(other.Run(presses, c.other, 2000).steps, 1);
  }
  // The other key held in its turn is read as held from its own repeats.
  const std::vector<Press> both = Hold(Key::Down, 0, 500, 40, 1000) + Hold(Key::Up, 1000, 500, 40, 2000);
  Loop loop;
  const Seen up = loop.Run(both, Key::Up, 2500);
  EXPECT_GE(up.steps, 2 + PassesBetween(1580 * kMs, 1960 * kMs));
}

TEST(HeldByAutorepeat, HomeAndEndAreNeverHeld) {
  for (Key key : {Key::Home, Key::End}) {
    SCOPED_TRACE(EntryOf(key).name);
    const std::vector<Press> hold = Hold(key, 0, 500, 40, 1000);
    Loop loop;
    EXPECT_EQ(loop.Run(hold, key, 1500).steps, static_cast<int>(hold.size()));
  }
}

TEST(HeldByAutorepeat, AHoldDuringAGlideCountsOnlyIfItOutlastsTheGlide) {
  // The glide runs from 100 to 900 ms; no pass looks at the flags there.
  Loop ended;
  EXPECT_EQ(ended.Run(Hold(Key::Down, 120, 250, 40, 700), Key::Down, 1500, 100, 900).steps, 0)
      << "a hold that ended within the glide does nothing, as on the PC";
  Loop outlasting;
  const Seen seen = outlasting.Run(Hold(Key::Down, 120, 250, 40, 1200), Key::Down, 1500, 100, 900);
  EXPECT_GE(seen.steps, PassesBetween(900 * kMs, 1180 * kMs)) << "a key still held after it acts";
  EXPECT_LE(seen.last_step_us, 1260 * kMs);
}

TEST(HeldByAutorepeat, ALateRepeatResumesTheHold) {
  // A link's jitter holds one repeat back past the let-go: the hold comes
  // back with the repeats after it.
  std::vector<Press> presses = Hold(Key::Down, 0, 500, 40, 900);
  presses.push_back({1000 * kMs, Key::Down});
  for (int i = 1; i <= 10; ++i) presses.push_back({(1000 + 40 * i) * kMs, Key::Down});
  Loop loop;
  const Seen seen = loop.Run(presses, Key::Down, 2000);
  EXPECT_GE(seen.steps, 2 + PassesBetween(540 * kMs, 860 * kMs) + 1 + PassesBetween(1040 * kMs, 1400 * kMs));
  EXPECT_LE(seen.last_step_us, 1480 * kMs);
}

TEST(HeldByAutorepeat, LettingGoOfEverythingEndsTheHold) {
  Loop loop;
  loop.Run(Hold(Key::Up, 0, 300, 30, 700), Key::Up, 690);
  ASSERT_EQ(KeyFlags.Up, 1);
  EXPECT_NE(loop.tracker().Deadline(), 0u);
  // As when the terminal's focus is lost.
  InputEvent focus_out;
  focus_out.kind = InputEvent::Kind::FocusOut;
  loop.tracker().OnEvent(focus_out);
  EXPECT_EQ(KeyFlags.Up, 0);
  EXPECT_EQ(loop.tracker().Deadline(), 0u);
}

TEST(HoldInference, TheLetGoComesWithinTwoIntervalsOfTheLastRepeat) {
  for (uint64_t interval : {25 * kMs, 33 * kMs, 40 * kMs, 50 * kMs, 66 * kMs}) {
    SCOPED_TRACE(interval);
    HoldInference hold;
    uint64_t t = 0;
    EXPECT_FALSE(hold.Press(Key::Down, t));
    EXPECT_FALSE(hold.Press(Key::Down, t += 600 * kMs)) << "the delay's end is still a press";
    EXPECT_TRUE(hold.Held(t).Empty());
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(hold.Press(Key::Down, t += interval));
    EXPECT_TRUE(hold.Held(t + interval).Has(Key::Down)) << "held until the next repeat is due";
    EXPECT_GT(hold.LetGoAt(), t + interval);
    EXPECT_LE(hold.LetGoAt(), t + 2 * interval);
    EXPECT_TRUE(hold.Held(t + 2 * interval + 1).Empty());
  }
}

// The X server's default autorepeat: the press, 660 ms, then 25 a second;
// the key released at 2 s.
std::vector<Press> DefaultHold() { return Hold(Key::Down, 0, 660, 40, 2000); }

// The presses as a link that delivers in bursts every burst_ms passes
// them on: each at the end of the burst it fell in.
std::vector<Press> InBursts(std::vector<Press> presses, double burst_ms) {
  const uint64_t burst_us = static_cast<uint64_t>(burst_ms * kMs);
  for (Press& p : presses) p.at_us = (p.at_us / burst_us + 1) * burst_us;
  return presses;
}

// The presses with the one at `index` held back late_ms: those after it
// come no sooner than it (a link keeps their order).
std::vector<Press> Late(std::vector<Press> presses, size_t index, double late_ms) {
  presses[index].at_us += static_cast<uint64_t>(late_ms * kMs);
  for (size_t i = index + 1; i < presses.size(); ++i) {
    if (presses[i].at_us < presses[i - 1].at_us) presses[i].at_us = presses[i - 1].at_us;
  }
  return presses;
}

// Every press delayed 0 to jitter_ms at random, their order kept.
std::vector<Press> Jittered(std::vector<Press> presses, double jitter_ms, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> delay(0, jitter_ms);
  for (size_t i = 0; i < presses.size(); ++i) {
    presses[i].at_us += static_cast<uint64_t>(delay(random) * kMs);
    if (i > 0 && presses[i].at_us < presses[i - 1].at_us) presses[i].at_us = presses[i - 1].at_us;
  }
  return presses;
}

TEST(HeldOverALink, AHoldDeliveredInBurstsMovesOnAndStopsSoonAfterTheLastBurst) {
  // Locally this hold moves about 98 lines; in bursts the repeats of each
  // burst stand for the time before it.
  for (double burst_ms : {100.0, 200.0, 300.0}) {
    SCOPED_TRACE(testing::Message() << "bursts every " << burst_ms << " ms");
    const std::vector<Press> presses = InBursts(DefaultHold(), burst_ms);
    Loop loop;
    const Seen seen = loop.Run(presses, Key::Down, 4000);
    if (burst_ms <= 200) {
      EXPECT_GE(seen.steps, 80);
    }
    EXPECT_LE(seen.last_step_us, presses.back().at_us + 400 * kMs)
        << "moved on too long after the last burst";
  }
}

TEST(HeldOverALink, OneLateRepeatDoesNotUndoTheHold) {
  for (double late_ms : {30.0, 50.0, 70.0, 150.0}) {
    SCOPED_TRACE(testing::Message() << "the second repeat " << late_ms << " ms late");
    Loop loop;
    EXPECT_GE(loop.Run(Late(DefaultHold(), 2, late_ms), Key::Down, 3000).steps, 85);
  }
  // A repeat late in the middle of the hold, too.
  Loop loop;
  EXPECT_GE(loop.Run(Late(DefaultHold(), 15, 70), Key::Down, 3000).steps, 85);
}

TEST(HeldOverALink, EveryHoldWithJitterOnEveryRepeatMovesOn) {
  // 0-40 ms of jitter on each repeat, as over ssh under load: every one
  // of thirty holds.
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const std::vector<Press> presses = Jittered(DefaultHold(), 40, seed);
    Loop loop;
    const Seen seen = loop.Run(presses, Key::Down, 3000);
    EXPECT_GE(seen.steps, 85);
    EXPECT_LE(seen.last_step_us, presses.back().at_us + 200 * kMs);
  }
}

TEST(HeldByAutorepeat, FifteenRepeatsASecondAreAHoldAndTwelveAreNot) {
  // X repeats every 66 or 67 ms at 15 a second; 15/s is taken as a hold
  // with room to spare, 12/s and slower as presses of their own.
  const struct {
    const char* name;
    std::vector<double> gaps_ms;  // between repeats, by turns
    bool held;
  } cases[] = {
      {"15 a second as X sends it", {66, 67, 67}, true},
      {"14 a second", {71.4}, true},
      {"13.5 a second", {74}, true},
      {"13 a second", {77}, false},
      {"12 a second", {83.3}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Press> presses = {{0, Key::Down}};
    double t = 500;
    for (size_t i = 0; t < 2000; t += c.gaps_ms[i++ % c.gaps_ms.size()]) {
      presses.push_back({static_cast<uint64_t>(t * kMs), Key::Down});
    }
    Loop loop;
    const Seen seen = loop.Run(presses, Key::Down, 3000);
    if (c.held) {
      EXPECT_GE(seen.steps, PassesBetween(700 * kMs, 2000 * kMs));
    } else {
      EXPECT_EQ(seen.steps, static_cast<int>(presses.size())) << "each press one step";
    }
  }
}

TEST(HeldByAutorepeat, AHoldInterruptedIsTakenUpAgainWhenItsRepeatsGoOn) {
  // During the hold the focus goes for 100 ms (its repeats go to another
  // window meanwhile), or the terminal is too small for 100 ms.
  const struct {
    const char* name;
    Press::What from, to;
    bool repeats_meanwhile;
  } cases[] = {
      {"the focus away", Press::What::FocusOut, Press::What::FocusIn, false},
      {"the page hidden", Press::What::Hide, Press::What::Show, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Press> presses;
    bool away = false;
    bool back = false;
    for (const Press& p : DefaultHold()) {
      if (!away && p.at_us > 1000 * kMs) {
        away = true;
        presses.push_back({1000 * kMs, Key::Down, c.from});
      }
      if (!back && p.at_us > 1100 * kMs) {
        back = true;
        presses.push_back({1100 * kMs, Key::Down, c.to});
      }
      if (c.repeats_meanwhile || p.at_us < 1000 * kMs || p.at_us > 1100 * kMs) presses.push_back(p);
    }
    ASSERT_TRUE(away && back);
    Loop loop;
    const Seen seen = loop.Run(presses, Key::Down, 3000);
    EXPECT_GE(seen.steps, 80);
    EXPECT_LE(seen.last_step_us, 2100 * kMs);
  }
}

}  // namespace
