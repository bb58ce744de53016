// Shared pieces of the viewer's scenario tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/virtual_run.h"
#include "document/issue_text.h"
#include "support/frame_oracle.h"

namespace runs {

// One refresh of the 70 Hz display, in milliseconds.
inline constexpr double kTickMs = 1000.0 / 70.0;

// The positions a glide from `from` to `to` in steps of `step` draws: each
// step's, the last landing on `to` (`from` itself left out).
inline std::vector<int> Glide(int from, int to, int step) {
  std::vector<int> out;
  int p = from;
  while (p != to) {
    p = to > p ? (p + step >= to ? to : p + step) : (p - step <= to ? to : p - step);
    out.push_back(p);
  }
  return out;
}

// The position lists joined in order.
inline std::vector<int> Cat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The frame a run must show at top line pos with the pointer at (col, row)
// and no highlight.
inline vc::Screen FrameWithPointer(int pos, int col, int row) {
  vc::Screen s = oracle::Frame(kBuiltInIssue, pos);
  oracle::Recolour(s, col, row, 0x4F);
  return s;
}

// The last frame the virtual console drew before ms into the script: the
// screen a program shows once it has settled from the input before ms. A
// frame drawn at ms itself is left out, as it may already answer an event
// at ms.
inline vc::Screen FrameBefore(const vc::RunResult& r, double ms) {
  const vc::Frame* last = nullptr;
  for (const vc::Frame& f : r.frames) {
    if (f.at_us < ms * 1000) last = &f;
  }
  EXPECT_NE(last, nullptr) << "no frame before " << ms << " ms";
  return last != nullptr ? last->cells : vc::Screen{};
}

// Whether a run's top lines are the ones wanted; where they are not, both
// lists in full (GoogleTest's own print stops after 32) and the first
// place they part.
inline ::testing::AssertionResult SamePositions(const std::vector<int>& got, const std::vector<int>& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  auto list = [](const std::vector<int>& v) {
    std::string out;
    for (const int p : v) out += (out.empty() ? "" : " ") + std::to_string(p);
    return out;
  };
  return ::testing::AssertionFailure()
         << "the frames' top lines part at frame " << at << "\n  got  (" << got.size() << "): " << list(got)
         << "\n  want (" << want.size() << "): " << list(want);
}

// Checks that the run ended by Esc as the script meant, not by running out.
inline void ExpectCleanEnd(const vc::RunResult& r) {
  EXPECT_FALSE(r.script_ran_out) << "the script ran out before Esc";
  EXPECT_FALSE(r.frame_limit_hit);
  EXPECT_EQ(r.exit_code, 0) << r.standard_output;
}

}  // namespace runs
