// The whole program from start to exit: the farewell, the machine given
// back, and the fatal-error path.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "app/virtual_run.h"
#include "support/frame_oracle.h"
#include "support/runs.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<int> counted{0};

}  // namespace

// Counts every allocation of the program itself while a run is watched; the
// virtual console's own log is left out. GCC takes the replaced operators'
// malloc and free for a mismatch once it inlines them, so that warning is
// off for this file.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  if (counting.load() && !vc::InBookkeeping()) counted.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using vc::Key;
using vc::Script;

// The cursor hidden by StartUp is back in the shape found at start.
void ExpectCursorGivenBack(const vc::RunResult& r) {
  ASSERT_EQ(r.cursor_shapes.size(), 2u);
  EXPECT_EQ(r.cursor_shapes[0].start & 0x20, 0x20);
  EXPECT_EQ(r.cursor_shapes[1].start, 0x06);
  EXPECT_EQ(r.cursor_shapes[1].end, 0x07);
}

const std::regex kFatalMessage(R"(Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");

TEST(Program, EscEndsWithTheFarewellOnAClearedScreen) {
  Script s;
  s.At(100).KeyDown(Key::Down).At(130).KeyUp(Key::Down).At(500).Tap(Key::Esc).At(600).Tap(Key::Down);
  const vc::RunResult r = vc::Run(s);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.final_screen, oracle::Farewell()) << oracle::Diff(oracle::Farewell(), r.final_screen);
  EXPECT_EQ(r.cursor_col, 1);
  EXPECT_EQ(r.cursor_row, 3);
  EXPECT_TRUE(r.standard_output.empty());
  EXPECT_FALSE(r.keyboard_installed_at_exit);
  ASSERT_NO_FATAL_FAILURE(ExpectCursorGivenBack(r));
}

TEST(Program, EscDuringStartUpDrawsOneFrameThenTheFarewell) {
  Script s;
  s.At(0).Tap(Key::Esc);
  const vc::RunResult r = vc::Run(s);
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.frames[0].cells, runs::FrameWithPointer(1, 40, 12));
  EXPECT_EQ(r.final_screen, oracle::Farewell());
}

TEST(Program, StorageThatCannotBeHadEndsWithError203BeforeAnyFrame) {
  for (int failing : {0, 100, 214}) {
    Script s;
    s.At(0).Tap(Key::Esc);
    vc::Options o;
    o.fail_allocation = failing;
    const vc::RunResult r = vc::Run(s, o);
    EXPECT_EQ(r.exit_code, 203) << failing;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.standard_output, m, kFatalMessage)) << r.standard_output;
    EXPECT_EQ(m[1], "203");
    EXPECT_TRUE(r.frames.empty());
    EXPECT_FALSE(r.keyboard_installed_at_exit);
    // Nothing of ShutDown runs on this path: no lines given back, no clear.
    EXPECT_TRUE(r.release_order.empty());
    EXPECT_EQ(vc::CharAt(r.final_screen, 0, 1), ' ');
    EXPECT_NE(r.final_screen, oracle::Farewell());
    ASSERT_NO_FATAL_FAILURE(ExpectCursorGivenBack(r));
  }
}

TEST(Program, ATwelveLineDocumentEndsWithError200) {
  std::string chars = "abcdefghijkl";
  const std::vector<uint16_t> lengths(12, 1);
  const IssueText twelve{chars.data(), lengths.data(), 12};
  Script s;
  s.At(100).Tap(Key::Esc);
  vc::Options o;
  o.document = &twelve;
  const vc::RunResult r = vc::Run(s, o);
  EXPECT_EQ(r.exit_code, 200);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.standard_output, m, kFatalMessage)) << r.standard_output;
  EXPECT_EQ(m[1], "200");
  EXPECT_TRUE(r.frames.empty());
  EXPECT_FALSE(r.keyboard_installed_at_exit);
  ASSERT_NO_FATAL_FAILURE(ExpectCursorGivenBack(r));
}

// Each run starts as the first: whatever the run before left in the core
// (a key still held, a latched Esc, a half-loaded line table, a fatal
// exit), the same script then does exactly the same.
TEST(Program, ARunStartsAsTheFirstWhateverTheRunBeforeLeft) {
  std::string chars = "abcdefghijkl";
  const std::vector<uint16_t> lengths(12, 1);
  const IssueText twelve{chars.data(), lengths.data(), 12};
  vc::Options fail_midway;
  fail_midway.fail_allocation = 100;
  vc::Options twelve_lines;
  twelve_lines.document = &twelve;
  const struct {
    const char* name;
    Script script;
    vc::Options options;
  } before[] = {
      {"storage failed midway", Script(), fail_midway},
      {"Esc latched", Script().At(0).Tap(Key::Esc), {}},
      {"Down still held at the end", Script().At(100).KeyDown(Key::Down).At(200).Tap(Key::Esc), {}},
      {"End held, pointer moved, button down",
       Script().At(100).KeyDown(Key::End).PointerTo(3, 7).LeftDown().At(300).Tap(Key::Esc),
       {}},
      {"a twelve-line document", Script(), twelve_lines},
  };
  Script probe;
  probe.At(100).RightDown().At(101).RightUp();
  probe.At(1000).Click(20, 7);
  probe.At(3000).Tap(Key::PageDown);
  probe.At(3100).KeyDown(Key::Up).At(3140).KeyUp(Key::Up);
  probe.At(3500).Tap(Key::Esc);

  std::vector<vc::RunResult> results;
  for (const auto& b : before) {
    vc::Run(b.script, b.options);
    results.push_back(vc::Run(probe));
  }
  const vc::RunResult& first = results.front();
  runs::ExpectCleanEnd(first);
  // The glide to the contents, the click's glide to the chapter with its
  // pause, PgDn, then Up held for a few refreshes.
  ASSERT_GE(first.frames.size(), 10u);
  EXPECT_EQ(first.frames.front().pos, 1);
  EXPECT_EQ(first.pauses.size(), 1u);
  EXPECT_LT(first.frames.back().pos, first.frames[first.frames.size() - 4].pos);
  for (size_t i = 1; i < results.size(); ++i) {
    const vc::RunResult& r = results[i];
    SCOPED_TRACE(before[i].name);
    EXPECT_EQ(r.exit_code, first.exit_code);
    ASSERT_EQ(vc::Positions(r), vc::Positions(first));
    for (size_t f = 0; f < r.frames.size(); ++f) {
      EXPECT_EQ(r.frames[f].at_us, first.frames[f].at_us) << "frame " << f;
      EXPECT_EQ(r.frames[f].cells, first.frames[f].cells) << "frame " << f;
    }
    EXPECT_EQ(r.pauses.size(), first.pauses.size());
    EXPECT_EQ(r.final_screen, first.final_screen);
    EXPECT_EQ(r.cursor_col, first.cursor_col);
    EXPECT_EQ(r.cursor_row, first.cursor_row);
    EXPECT_EQ(r.standard_output, first.standard_output);
    EXPECT_EQ(r.allocations, first.allocations);
    EXPECT_EQ(r.release_order, first.release_order);
    EXPECT_EQ(r.idle_passes, first.idle_passes);
  }
}

TEST(Program, NothingIsAllocatedOnceTheIssueIsLoaded) {
  Script s;
  s.At(100)
      .KeyDown(Key::End)
      .At(120)
      .KeyUp(Key::End)
      .At(1000)
      .Click(30, 5)
      .At(1500)
      .RightDown()
      .At(1501)
      .RightUp()
      .At(2000)
      .Click(20, 2)
      .At(3000)
      .KeyDown(Key::Home)
      .At(3010)
      .KeyUp(Key::Home)
      .At(4000)
      .Tap(Key::Esc);
  counted = 0;
  counting = true;
  const vc::RunResult r = vc::Run(s);
  counting = false;
  runs::ExpectCleanEnd(r);
  EXPECT_GT(r.frames.size(), 80u);
  EXPECT_EQ(r.allocations, 215);  // the lines, and nothing after them
  EXPECT_EQ(r.allocations_after_first_frame, 0);
  EXPECT_EQ(counted.load(), 0);
}

}  // namespace
