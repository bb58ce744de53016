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

TEST(Colorterm, TheCapabilityRequestIsLeftOutOnlyWhereColourIsAnnounced) {
  const std::string_view asked = term::StartupQueries(false);
  const std::string_view announced = term::StartupQueries(true);
  EXPECT_EQ(asked, "\x1b[?u\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\\x1b[c");
  // The keyboard protocol query and the attributes request, which ends the
  // answers, stay.
  EXPECT_EQ(announced, "\x1b[?u\x1b[c");
}

}  // namespace
