// The fatal-error message's line end as a terminal in its own modes gets
// it: CR LF becomes LF, which the terminal shows as one line end.
#include "console/terminal/line_ends.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LineEnds, AReturnBeforeALineFeedIsLeftOutAndNothingElse) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"Runtime error 203 at 0040:1A2B.\r\n", "Runtime error 203 at 0040:1A2B.\n"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\n\r", "a\rb\n\r"},
      {"\r\r\n", "\r\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string bytes = c.in;
    bytes.resize(term::DropReturnsBeforeLineFeeds(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, c.want);
  }
}

TEST(LineEnds, OnlyATerminalThatProcessesOutputWithOnlcrAddsTheReturn) {
  const struct {
    tcflag_t output_modes;
    bool adds;
  } cases[] = {
      {OPOST | ONLCR, true}, {OPOST | ONLCR | OCRNL, true}, {OPOST, false}, {ONLCR, false}, {0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(term::AddsReturnToLineFeed(c.output_modes), c.adds) << c.output_modes;
}

}  // namespace
