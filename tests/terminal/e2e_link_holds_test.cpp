// Held keys and taps over links of our own: the reader on a pty whose
// terminal (the test) sends a held Down as a terminal without key releases
// does (the press, the autorepeat delay, repeats), passed through a link
// that delivers in bursts, holds one repeat back, or jitters every one; a
// hold interrupted by the focus going or by a moment of a terminal too
// small; and taps delivered in bursts. Each hold must move the view about
// as a local one does and stop soon after the link's last delivery; each
// tap is one line.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "pty_run.h"

namespace {

using e2e::PtyRun;
using Clock = std::chrono::steady_clock;

// What the terminal sends, and when (ms after the hold began).
struct Delivery {
  double at_ms;
  std::string bytes;
  enum class Then : uint8_t { Nothing, Shrink, Grow } then = Then::Nothing;
};

constexpr char kDown[] = "\x1bOB";

// The X server's default autorepeat: the press, 660 ms, then 25 a second,
// the key let go at 2 s.
std::vector<double> DefaultHold() {
  std::vector<double> presses = {0};
  for (double t = 660; t < 2000; t += 40) presses.push_back(t);
  return presses;
}

std::vector<Delivery> Direct(const std::vector<double>& presses) {
  std::vector<Delivery> out;
  for (double t : presses) out.push_back({t, kDown});
  return out;
}

// A link that passes on what it has every burst_ms.
std::vector<Delivery> InBursts(const std::vector<double>& presses, double burst_ms) {
  std::vector<Delivery> out;
  for (double t : presses) {
    const double at = (static_cast<int>(t / burst_ms) + 1) * burst_ms;
    if (!out.empty() && out.back().at_ms == at) {
      out.back().bytes += kDown;
    } else {
      out.push_back({at, kDown});
    }
  }
  return out;
}

// A link that holds the press at `index` back late_ms, and keeps order.
std::vector<Delivery> Late(const std::vector<double>& presses, size_t index, double late_ms) {
  std::vector<Delivery> out = Direct(presses);
  out[index].at_ms += late_ms;
  for (size_t i = index + 1; i < out.size(); ++i) {
    if (out[i].at_ms < out[i - 1].at_ms) out[i].at_ms = out[i - 1].at_ms;
  }
  return out;
}

// A link that delays each press by 0 to jitter_ms, and keeps order.
std::vector<Delivery> Jittered(const std::vector<double>& presses, double jitter_ms, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> delay(0, jitter_ms);
  std::vector<Delivery> out = Direct(presses);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i].at_ms += delay(random);
    if (i > 0 && out[i].at_ms < out[i - 1].at_ms) out[i].at_ms = out[i - 1].at_ms;
  }
  return out;
}

void Resize(PtyRun& run, unsigned short cols) {
  winsize ws = {};
  ws.ws_col = cols;
  ws.ws_row = 25;
  ioctl(run.master(), TIOCSWINSZ, &ws);
}

// The hold's outcome: the lines it moved, and those it moved later than
// `after_ms` past the last delivery.
struct Moved {
  int lines = 0;
  int later = 0;
};

// Plays the deliveries into a reader on a fresh pty, at their times.
Moved Play(const std::vector<Delivery>& deliveries, double after_ms) {
  Moved moved;
  PtyRun run({}, PtyRun::Launch::Alone);
  EXPECT_TRUE(run.PumpUntil([&] { return run.ShownTop() == 1 && !run.answers_pending(); }));
  run.Settle(200);
  const Clock::time_point start = Clock::now();
  const auto pump_until = [&](double ms) {
    const Clock::time_point when = start + std::chrono::microseconds(static_cast<int64_t>(ms * 1000));
    while (Clock::now() < when) {
      run.Pump(static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count()));
    }
  };
  for (const Delivery& d : deliveries) {
    pump_until(d.at_ms);
    if (!d.bytes.empty()) run.Send(d.bytes);
    if (d.then == Delivery::Then::Shrink) Resize(run, 79);
    if (d.then == Delivery::Then::Grow) Resize(run, 80);
  }
  pump_until(deliveries.back().at_ms + after_ms);
  const int by_then = run.ShownTop();
  run.Settle(600);
  moved.lines = run.ShownTop() - 1;
  moved.later = run.ShownTop() - by_then;
  run.Send("\x1b");
  int status = 0;
  EXPECT_TRUE(run.Wait(&status));
  return moved;
}

TEST(TerminalLinkHoldsEndToEnd, AHoldInBurstsMovesOnAndStopsSoonAfterTheLastBurst) {
  for (double burst_ms : {100.0, 200.0}) {
    SCOPED_TRACE(testing::Message() << "bursts every " << burst_ms << " ms");
    // The screen a little after 400 ms: the last frame may take a moment
    // to come through.
    const Moved moved = Play(InBursts(DefaultHold(), burst_ms), 450);
    EXPECT_GE(moved.lines, 80);
    EXPECT_EQ(moved.later, 0) << "the view moved on long after the last burst";
  }
}

TEST(TerminalLinkHoldsEndToEnd, ALateSecondRepeatDoesNotUndoTheHold) {
  for (double late_ms : {30.0, 50.0, 70.0}) {
    SCOPED_TRACE(testing::Message() << "the second repeat " << late_ms << " ms late");
    EXPECT_GE(Play(Late(DefaultHold(), 2, late_ms), 300).lines, 85);
  }
}

TEST(TerminalLinkHoldsEndToEnd, EveryHoldWithJitterMovesOn) {
  for (unsigned seed : {7u, 8u, 9u}) {
    SCOPED_TRACE(testing::Message() << "0-40 ms of jitter, seed " << seed);
    EXPECT_GE(Play(Jittered(DefaultHold(), 40, seed), 300).lines, 85);
  }
}

TEST(TerminalLinkHoldsEndToEnd, AHoldInterruptedIsTakenUpAgain) {
  // The focus away for 100 ms (the repeats meanwhile go to the other
  // window), or the terminal a column too narrow for 100 ms.
  std::vector<Delivery> focus;
  std::vector<Delivery> narrow;
  bool away = false;
  bool back = false;
  for (double t : DefaultHold()) {
    if (!away && t > 1000) {
      away = true;
      focus.push_back({1000, "\x1b[O"});
      narrow.push_back({1000, "", Delivery::Then::Shrink});
    }
    if (!back && t > 1100) {
      back = true;
      focus.push_back({1100, "\x1b[I"});
      narrow.push_back({1100, "", Delivery::Then::Grow});
    }
    if (t < 1000 || t > 1100) focus.push_back({t, kDown});
    narrow.push_back({t, kDown});
  }
  EXPECT_GE(Play(focus, 300).lines, 80) << "the focus away";
  EXPECT_GE(Play(narrow, 300).lines, 80) << "the terminal too small";
}

TEST(TerminalLinkHoldsEndToEnd, TapsDeliveredInBurstsAreOneStepEach) {
  // Ten taps 100 ms apart, passed on in 200 ms bursts (two at a time, then
  // a pause as long as an autorepeat delay): ten lines, no hold.
  std::vector<double> taps;
  for (int i = 0; i < 10; ++i) taps.push_back(i * 100.0);
  EXPECT_EQ(Play(InBursts(taps, 200), 300).lines, 10);
}

TEST(TerminalLinkHoldsEndToEnd, FifteenRepeatsASecondAreAHold) {
  // X repeats every 66 or 67 ms at 15 a second.
  std::vector<double> presses = {0};
  double t = 500;
  for (int i = 0; t < 2000; t += i++ % 3 == 2 ? 66 : 67) presses.push_back(t);
  // Held from the second repeat on: a line a refresh, not a line a repeat.
  EXPECT_GE(Play(Direct(presses), 300).lines, 80);
}

}  // namespace
