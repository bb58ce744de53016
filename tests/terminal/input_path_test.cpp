// The whole input path, bytes to what each pass of the loop sees: the
// decoder, the router and the tracker, fed the same bytes at the same
// times read in one piece, byte by byte and cut at every point, must give
// every pass the same; and taps delivered in bursts of any size are one
// step each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal/input_decoder.h"
#include "console/terminal/input_router.h"
#include "console/terminal/input_tracker.h"
#include "console/terminal/query_answers.h"
#include "support/named_cases.h"

namespace {

using term::InputDecoder;
using term::InputRouter;
using term::InputTracker;
using term::QueryAnswers;

constexpr uint64_t kRefreshUs = 1000000 / 70;

// Bytes the terminal sent that arrived at one time.
struct Arrival {
  double at_ms;
  std::string bytes;
};

// How the reader happens to read an arrival's bytes: the pieces.
using Split = std::vector<std::string> (*)(const std::string& bytes, size_t cut);

std::vector<std::string> Whole(const std::string& bytes, size_t) { return {bytes}; }
std::vector<std::string> ByteByByte(const std::string& bytes, size_t) {
  std::vector<std::string> pieces;
  for (char b : bytes) pieces.emplace_back(1, b);
  return pieces;
}
std::vector<std::string> CutAt(const std::string& bytes, size_t cut) {
  if (cut == 0 || cut >= bytes.size()) return {bytes};
  return {bytes.substr(0, cut), bytes.substr(cut)};
}

// What one pass sees, as a word: the flags set (x Esc, u d U D h e the
// movement keys), the buttons (l r) and the pointer's cell.
std::string Seen(const InputTracker& tracker) {
  std::string word;
  const char names[] = "xudUDhe";
  for (const KeyEntry& entry : kKeyTable) {
    if (FlagOf(KeyFlags, entry.key) != 0) word += names[static_cast<int>(entry.key)];
  }
  if (tracker.Left()) word += 'l';
  if (tracker.Right()) word += 'r';
  return word + "@" + std::to_string(tracker.Col()) + "," + std::to_string(tracker.Row());
}

// A pass at every refresh for a second past the last arrival, each drawing
// a frame (a wait) before the next; the arrivals taken in during those
// waits, each split as `split` reads it. What every pass saw.
std::vector<std::string> RunPasses(const std::vector<Arrival>& arrivals, bool exact, Split split,
                                   size_t cut = 0) {
  for (const KeyEntry& entry : kKeyTable) FlagOf(KeyFlags, entry.key) = 0;
  InputDecoder decoder;
  QueryAnswers answers;
  InputTracker tracker;
  InputRouter router(answers, tracker);
  tracker.SetKeyboardInstalled(true);
  tracker.SetExactKeys(exact);
  std::vector<std::string> passes;
  size_t next = 0;
  const uint64_t end_us = static_cast<uint64_t>((arrivals.back().at_ms + 1000) * 1000);
  for (uint64_t t = kRefreshUs; t < end_us; t += kRefreshUs) {
    for (; next < arrivals.size() && arrivals[next].at_ms * 1000 <= static_cast<double>(t); ++next) {
      const uint64_t at = static_cast<uint64_t>(arrivals[next].at_ms * 1000);
      for (const std::string& piece : split(arrivals[next].bytes, cut)) {
        decoder.Feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), at, router);
      }
    }
    decoder.Advance(t, router);
    tracker.PassStart(t);
    passes.push_back(Seen(tracker));
    tracker.WaitStarts();
  }
  return passes;
}

int Count(const std::vector<std::string>& passes, char flag) {
  int n = 0;
  for (const std::string& p : passes) n += p.find(flag) < p.find('@') ? 1 : 0;
  return n;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct PathCase {
  const char* name;
  bool exact;
  std::vector<Arrival> arrivals;
  char flag;  // the flag counted
  int passes_seeing_it;
};

const std::vector<PathCase>& PathCases() {
  static const std::vector<PathCase> cases = {
      {"five legacy taps in one write", false, {{100, Repeat("\x1bOB", 5)}}, 'd', 5},
      {"five exact taps in one write", true, {{100, Repeat("\x1b[B\x1b[1;1:3B", 5)}}, 'd', 5},
      {"taps of two keys mixed", false, {{100, "\x1bOB\x1b[A\x1bOB\x1b[6~"}}, 'd', 2},
      {"three clicks on the footer", false, {{100, Repeat("\x1b[<0;41;25M\x1b[<0;41;25m", 3)}}, 'l', 3},
      {"down then esc", false, {{100, "\x1bOB\x1b"}}, 'd', 1},
      {"esc then a letter", false, {{100, "\x1bq\x1bOB"}}, 'x', 70},
      {"a press then the focus out", false, {{100, "\x1bOB\x1b[O"}}, 'd', 1},
      {"an exact hold let go by the focus", true, {{100, "\x1b[B"}, {300, "\x1b[O\x1b[I"}}, 'd', 14},
      {"motion and a key in one burst", false, {{100, "\x1b[<35;9;9M\x1bOA\x1b[<35;12;3M\x1bOA"}}, 'u', 2},
      {"a paste among the keys", false, {{100, "\x1bOB\x1b[200~\x1bOB\x1b[201~\x1bOB"}}, 'd', 2},
  };
  return cases;
}

class InputPath : public ::testing::TestWithParam<PathCase> {};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// The arrivals read byte by byte and cut at every point give every pass
// what they give read in one piece.
void ExpectTheSameHoweverRead(const std::vector<Arrival>& arrivals, bool exact,
                              const std::vector<std::string>& whole) {
  EXPECT_EQ(RunPasses(arrivals, exact, ByteByByte), whole) << "byte by byte";
  size_t longest = 0;
  for (const Arrival& a : arrivals) longest = a.bytes.size() > longest ? a.bytes.size() : longest;
  for (size_t cut = 1; cut < longest; ++cut) {
    ASSERT_EQ(RunPasses(arrivals, exact, CutAt, cut), whole) << "cut at " << cut;
  }
}

TEST_P(InputPath, EveryPassSeesTheSameHoweverTheBytesWereRead) {
  const PathCase& c = GetParam();
  const std::vector<std::string> whole = RunPasses(c.arrivals, c.exact, Whole);
  EXPECT_EQ(Count(whole, c.flag), c.passes_seeing_it);
  ASSERT_NO_FATAL_FAILURE(ExpectTheSameHoweverRead(c.arrivals, c.exact, whole));
}

INSTANTIATE_TEST_SUITE_P(Cases, InputPath, ::testing::ValuesIn(PathCases()), support::CaseName());

// What the passes saw, each run of passes that saw the same as one word:
// "@40,12 l@20,5 @40,12" is passes at the pointer's first cell, then
// passes that saw the left button at 20,5, then the pointer back.
std::string Runs(const std::vector<std::string>& passes) {
  std::string out;
  for (size_t i = 0; i < passes.size(); ++i) {
    if (i == 0 || passes[i] != passes[i - 1]) out += (out.empty() ? "" : " ") + passes[i];
  }
  return out;
}

// SGR and X10 reports, 1-based: cell (20,5) is column 21, row 6; in X10
// each byte is 32 more (a left press 32, a release 35, a right press 34, a
// move with no button 67).
const char kSgrClick[] = "\x1b[<0;21;6M\x1b[<0;21;6m";
const char kSgrAway[] = "\x1b[<35;41;13M";  // a move to the reset cell, 40,12
const char kX10Click[] = "\x1b[M 5&\x1b[M#5&";
const char kX10Away[] = "\x1b[MCI-";

struct ClickCase {
  const char* name;
  std::vector<Arrival> arrivals;
  const char* runs;  // Runs() of every pass
  int passes_seeing_a_button;
};

const std::vector<ClickCase>& ClickCases() {
  static const std::string sgr = kSgrClick;
  static const std::vector<ClickCase> cases = {
      {"sgr click with no move before it", {{100, sgr}}, "@40,12 l@20,5 @20,5", 1},
      {"sgr press and release apart",
       {{100, "\x1b[<0;21;6M"}, {300, "\x1b[<0;21;6m"}},
       "@40,12 l@20,5 @20,5",
       14},
      {"x10 click with no move before it", {{100, kX10Click}}, "@40,12 l@20,5 @20,5", 1},
      {"sgr click then a move away", {{100, sgr + kSgrAway}}, "@40,12 l@20,5 @40,12", 1},
      {"sgr move, click, move away", {{100, "\x1b[<35;21;6M" + sgr + kSgrAway}}, "@40,12 l@20,5 @40,12", 1},
      {"x10 click then a move away", {{100, std::string(kX10Click) + kX10Away}}, "@40,12 l@20,5 @40,12", 1},
      {"a click read in two pieces then a move away",
       {{100, "\x1b[<0;21;6M"}, {101, "\x1b[<0;21;6m" + std::string(kSgrAway)}},
       "@40,12 l@20,5 @40,12",
       1},
      {"right click then a move away",
       {{100, "\x1b[<2;21;6M\x1b[<2;21;6m" + std::string(kSgrAway)}},
       "@40,12 r@20,5 @40,12",
       1},
      {"x10 right click then a move away",
       {{100, std::string("\x1b[M\"5&\x1b[M#5&") + kX10Away}},
       "@40,12 r@20,5 @40,12",
       1},
      {"clicks at two cells then a move away",
       {{100, sgr + "\x1b[<0;31;8M\x1b[<0;31;8m" + kSgrAway}},
       "@40,12 l@20,5 l@30,7 @40,12",
       2},
      {"a press dragged and let go",
       {{100, "\x1b[<0;21;6M\x1b[<32;25;6M\x1b[<0;25;6m"}},
       "@40,12 l@20,5 @24,5",
       1},
      {"a press whose release was lost",
       {{100, "\x1b[<0;21;6M" + std::string(kSgrAway)}},
       "@40,12 l@20,5 @40,12",
       1},
  };
  return cases;
}

class ClickPath : public ::testing::TestWithParam<ClickCase> {};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ClickPath, AClickActsWhereItWasPressedHoweverTheBytesCame) {
  // A pass shown a click sees the pointer where the button went down, as
  // the PC's pass reads the cell and the buttons together; the passes
  // after it see the pointer where it went since.
  const ClickCase& c = GetParam();
  const std::vector<std::string> whole = RunPasses(c.arrivals, false, Whole);
  EXPECT_EQ(Runs(whole), c.runs);
  EXPECT_EQ(Count(whole, 'l') + Count(whole, 'r'), c.passes_seeing_a_button);
  ASSERT_NO_FATAL_FAILURE(ExpectTheSameHoweverRead(c.arrivals, false, whole));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClickPath, ::testing::ValuesIn(ClickCases()), support::CaseName());

TEST(InputPath, TapsDeliveredInBurstsAreOneStepEach) {
  // Ten taps of Down 100 ms apart (and five 50 ms apart), as a link that
  // batches what it carries delivers them: in bursts every 100, 200 or
  // 300 ms, or all at once. Each tap is one step, whatever the grouping.
  for (bool exact : {false, true}) {
    const std::string tap = exact ? "\x1b[B\x1b[1;1:3B" : "\x1bOB";
    for (double tap_gap_ms : {100.0, 50.0}) {
      const int taps = tap_gap_ms == 100 ? 10 : 5;
      for (double burst_ms : {0.0, 100.0, 200.0, 300.0, 5000.0}) {
        SCOPED_TRACE(testing::Message() << (exact ? "exact" : "legacy") << ", taps " << tap_gap_ms
                                        << " ms apart, bursts every " << burst_ms << " ms");
        std::vector<Arrival> arrivals;
        for (int i = 0; i < taps; ++i) {
          const double typed = 500 + i * tap_gap_ms;
          const double at = burst_ms == 0 ? typed : (static_cast<int>(typed / burst_ms) + 1) * burst_ms;
          if (!arrivals.empty() && arrivals.back().at_ms == at) {
            arrivals.back().bytes += tap;
          } else {
            arrivals.push_back({at, tap});
          }
        }
        EXPECT_EQ(Count(RunPasses(arrivals, exact, Whole), 'd'), taps);
      }
    }
  }
}

}  // namespace
