// COLORTERM: only its two conventional values announce 24-bit colour.
#include "console/terminal/colorterm.h"

#include <gtest/gtest.h>

namespace {

TEST(Colorterm, OnlyTruecolorAnd24bitMeanDirectColour) {
  const struct {
    const char* value;
    bool direct;
  } cases[] = {
      {nullptr, false},    {"", false},           {"truecolor", true},   {"24bit", true},
      {"256color", false}, {"truecolour", false}, {"truecolor ", false}, {"yes", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(term::ColortermMeansDirectColour(c.value), c.direct) << (c.value ? c.value : "(not set)");
  }
}

}  // namespace
