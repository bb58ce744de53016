// The navigation loop on the virtual console: held keys, glides, clamps,
// the chain's order and Esc, frame by frame.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "console/key_flags.h"
#include "support/frame_oracle.h"
#include "support/named_cases.h"
#include "support/runs.h"

namespace {

using runs::Cat;
using runs::Glide;
using runs::kTickMs;
using vc::Key;

// The key's short name, for a failure's message.
const char* KeyName(Key key) {
  for (const KeyEntry& k : kKeyTable) {
    if (k.key == key) return k.name;
  }
  return "?";
}
using vc::Script;

// Every frame of a run whose pointer never moves from (40, 12): the first
// without highlight, the rest with the hover test at that cell.
void ExpectFramesWithStillPointer(const vc::RunResult& r) {
  for (size_t i = 0; i < r.frames.size(); ++i) {
    const int hover = i == 0 ? -1 : 40;
    const vc::Screen want = oracle::Expected(kBuiltInIssue, r.frames[i].pos, hover, i == 0 ? -1 : 12, 40, 12);
    ASSERT_EQ(want, r.frames[i].cells) << "frame " << i << " at Pos " << r.frames[i].pos << "\n"
                                       << oracle::Diff(want, r.frames[i].cells);
  }
}

// From the top, End glides to 203 (its key released during the glide).
Script& EndFirst(Script& s) { return s.At(100).KeyDown(Key::End).At(120).KeyUp(Key::End); }

// A run of keys from the top with the pointer still, and the top line of
// every frame it must draw.
struct KeyScenario {
  const char* name;  // the case's name, as ctest lists it
  const char* what;  // what it shows, for a failure's message
  Script (*script)();
  std::vector<int> positions;
};

void PrintTo(const KeyScenario& c, std::ostream* os) { *os << c.name << " (" << c.what << ")"; }

const KeyScenario kKeyScenarios[] = {
    {"EndThenHome", "End from the top, then Home",
     [] {
       Script s;
       EndFirst(s).At(2000).KeyDown(Key::Home).At(2020).KeyUp(Key::Home).At(4000).Tap(Key::Esc);
       return s;
     },
     Cat({{1, 1}, Glide(1, 203, 5), {203}, Glide(203, 1, 5), {1}})},
    {"HeldDown", "a held Down steps once per refresh: ten refreshes, ten steps",
     [] {
       Script s;
       s.At(100).KeyDown(Key::Down).At(100 + 10 * kTickMs).KeyUp(Key::Down).At(1000).Tap(Key::Esc);
       return s;
     },
     Cat({{1, 1}, Glide(1, 11, 1)})},
    {"ClampsAtTheTop",
     "Up and PgUp clamp at the top; PgUp from 2 gives 1",
     [] {
       Script s;
       s.At(100).Tap(Key::Up).At(200).Tap(Key::PageUp).At(300).Tap(Key::Down).At(400).Tap(Key::PageUp);
       s.At(500).Tap(Key::Esc);
       return s;
     },
     {1, 1, 2, 1}},
    {"ClampsAtTheEnd", "Down and PgDn clamp at the end; PgDn from 202 gives 203",
     [] {
       Script s;
       EndFirst(s).At(2000).Tap(Key::Down).At(2100).Tap(Key::PageDown).At(2200).Tap(Key::Up);
       s.At(2300).Tap(Key::PageDown).At(2400).Tap(Key::Esc);
       return s;
     },
     Cat({{1, 1}, Glide(1, 203, 5), {203}, {202, 203}})},
    {"UpAndDownHeld",
     "with Up and Down held only Up acts; at the top it moves nothing",
     [] {
       Script s;
       s.At(100).KeyDown(Key::Down).KeyDown(Key::Up).At(100 + 3 * kTickMs).KeyUp(Key::Up);
       s.At(100 + 3 * kTickMs + 1).KeyUp(Key::Down).At(500).Tap(Key::Esc);
       return s;
     },
     {1, 1, 2, 3}},
    {"HeldPageDown",
     "a held PgDn moves two lines per refresh",
     [] {
       Script s;
       s.At(100).KeyDown(Key::PageDown).At(100 + 3 * kTickMs).KeyUp(Key::PageDown).At(500).Tap(Key::Esc);
       return s;
     },
     {1, 1, 3, 5, 7}},
    {"HomeHeldAtTheTop",
     "Home at the top, held, draws nothing",
     [] {
       Script s;
       s.At(100).KeyDown(Key::Home).At(300).KeyUp(Key::Home).At(400).Tap(Key::Esc);
       return s;
     },
     {1, 1}},
    {"EscDuringAGlide", "Esc during a glide: the glide ends, nothing more is drawn",
     [] {
       Script s;
       s.At(100).KeyDown(Key::End).At(120).KeyUp(Key::End).Tap(Key::Esc);
       return s;
     },
     Cat({{1, 1}, Glide(1, 203, 5)})},
    {"EscAtTheStart",
     "Esc before the first frame: one frame",
     [] {
       Script s;
       s.At(0).KeyDown(Key::Esc);
       return s;
     },
     {1}},
    // Short taps a few refreshes apart: each comes while the loop waits for
    // input, and the frame it causes waits for the next refresh, by which
    // time the key is up again, so every tap is one step.
    {"SpacedTaps", "a short tap is one step, however the refreshes fall",
     [] {
       Script s;
       for (int i = 0; i < 30; ++i) s.At(100 + 40 * i).Tap(Key::Down);
       s.At(1500).Tap(Key::Esc);
       return s;
     },
     Cat({{1, 1}, Glide(1, 31, 1)})},
    // E0h-prefixed cursor Up and keypad Up share one flag.
    {"KeypadTwin",
     "the cursor block's break clears the keypad's flag; other keys do nothing",
     [] {
       Script s;
       s.At(100).KeyDown(Key::Down).At(100 + 2 * kTickMs).ScanCode(0xE0).ScanCode(0xD0);
       s.At(500).ScanCode(0x1E).ScanCode(0x9E).At(600).Tap(Key::Esc);
       return s;
     },
     {1, 1, 2, 3}},
};

class KeyScenarios : public ::testing::TestWithParam<KeyScenario> {};

TEST_P(KeyScenarios, DrawExactlyTheseFrames) {
  const KeyScenario& c = GetParam();
  const vc::RunResult r = vc::Run(c.script());
  runs::ExpectCleanEnd(r);
  EXPECT_TRUE(runs::SamePositions(vc::Positions(r), c.positions)) << c.what;
  ASSERT_NO_FATAL_FAILURE(ExpectFramesWithStillPointer(r));
}

INSTANTIATE_TEST_SUITE_P(Navigation, KeyScenarios, ::testing::ValuesIn(kKeyScenarios), support::CaseName());

TEST(Navigation, GlideStepsAndHeldKeysComeOneRefreshApart) {
  Script s;
  EndFirst(s).At(2000).KeyDown(Key::Down).At(3000).KeyUp(Key::Down);
  s.At(3100).KeyDown(Key::Up).At(3100 + 20 * kTickMs).KeyUp(Key::Up).At(4000).Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  // Two start frames, 41 glide frames and the frame at 203, then 20 steps.
  ASSERT_EQ(r.frames.size(), 64u);
  EXPECT_EQ(r.frames[44].pos, 202);
  EXPECT_EQ(r.frames[63].pos, 183);
  auto one_refresh = [](uint64_t gap) { return gap == 14285 || gap == 14286; };
  for (size_t i = 3; i < r.frames.size(); ++i) {
    if (i == 44) continue;  // the first step of Up waits for the key
    EXPECT_TRUE(one_refresh(r.frames[i].at_us - r.frames[i - 1].at_us)) << "frame " << i;
  }
}

TEST(Navigation, APointerMoveWithinItsCellDrawsNothingAndToAnotherCellOneFrame) {
  Script s;
  s.At(100).PointerTo(40, 12).At(200).PointerTo(41, 12).At(300).PointerTo(41, 12).At(400).Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  EXPECT_EQ(vc::Positions(r), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(vc::AttrAt(r.frames[2].cells, 41, 12), 0x4F);
  EXPECT_EQ(vc::AttrAt(r.frames[2].cells, 40, 12), 0x1F);
}

TEST(Navigation, ARunWhoseScriptEndsBeforeEscIsReported) {
  Script s;
  s.At(100).Tap(Key::Down);
  const vc::RunResult r = vc::Run(s);
  EXPECT_TRUE(r.script_ran_out);
  // The console then ends the run itself: the frames are the script's, and
  // the reader still leaves in order, within the frame limit.
  EXPECT_EQ(vc::Positions(r), (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(r.frame_limit_hit);
  // A script that ends with Esc is not reported.
  Script with_esc;
  with_esc.At(100).Tap(Key::Down).At(200).Tap(Key::Esc);
  EXPECT_FALSE(vc::Run(with_esc).script_ran_out);
}

}  // namespace

namespace {

TEST(Navigation, OfTwoKeysHeldOnlyTheFirstInChainOrderActs) {
  const struct {
    Key first, second;
    std::vector<int> after;  // frames after reaching Pos 10
  } cases[] = {
      {Key::Up, Key::Down, {9}},        {Key::Down, Key::PageUp, {11}},   {Key::PageUp, Key::PageDown, {8}},
      {Key::PageDown, Key::Home, {12}}, {Key::Home, Key::End, {5, 1, 1}}, {Key::Up, Key::End, {9}},
  };
  for (const auto& c : cases) {
    Script s;
    s.At(100).KeyDown(Key::Down).At(100 + 9 * kTickMs).KeyUp(Key::Down);  // to Pos 10
    s.At(500).KeyDown(c.second).KeyDown(c.first).At(501).KeyUp(c.first).KeyUp(c.second);
    s.At(1500).Tap(Key::Esc);
    const vc::RunResult r = vc::Run(s);
    runs::ExpectCleanEnd(r);
    EXPECT_EQ(vc::Positions(r), Cat({{1, 1}, Glide(1, 10, 1), c.after}))
        << KeyName(c.first) << " with " << KeyName(c.second);
  }
}

TEST(Navigation, EveryPassStartsWithThePassStartBeforeItReadsAnything) {
  // A terminal without key releases makes each press one pass's step at
  // the pass start: every pass must announce itself, once, before it reads
  // the pointer or a flag, through keys, glides, clicks and the right
  // button alike.
  Script s;
  s.At(100).Tap(Key::Down).At(200).Tap(Key::End).At(1200).PointerTo(20, 0).At(1300).LeftDown();
  s.At(1400).LeftUp().At(1500).RightDown().At(1600).RightUp().At(2500).Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  EXPECT_GT(r.passes, 6);
  EXPECT_EQ(r.pass_starts, r.passes);
  EXPECT_EQ(r.unstarted_passes, 0);
}

TEST(Navigation, TheFirstPassAlwaysSeesThePointerAsMoved) {
  // Even a pointer in cell (0, 0), the cell all-zero state would name, gives
  // the second frame one refresh after the first.
  Script s;
  s.At(0).PointerTo(0, 0).At(500).Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  runs::ExpectCleanEnd(r);
  ASSERT_EQ(vc::Positions(r), (std::vector<int>{1, 1}));
  EXPECT_EQ(r.frames[1].at_us - r.frames[0].at_us, 14286u);
}

TEST(Navigation, TheClampAppliesTheLowerBoundLast) {
  // With fewer than 13 lines LastTop is below 1: the lower bound wins.
  const std::string chars = "abcde";
  const uint16_t lengths[] = {1, 1, 1, 1, 1};
  const IssueText five{chars.data(), lengths, 5};
  Script s;
  s.At(100).Tap(Key::Down).At(200).Tap(Key::PageDown).At(300).Tap(Key::Up).At(400).Tap(Key::Esc);
  vc::Options o;
  o.document = &five;
  const vc::RunResult r = vc::Run(s, o);
  runs::ExpectCleanEnd(r);
  EXPECT_EQ(vc::Positions(r), (std::vector<int>{1, 1}));
}

}  // namespace
