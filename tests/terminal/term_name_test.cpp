// TERM: dumb, and GNU screen without bce; nothing else is read from it.
#include "console/terminal/term_name.h"

#include <gtest/gtest.h>

namespace {

// The whole value must match: "dumb-emacs" is refused although it begins with the word, and an
// unset or empty TERM counts as not dumb.
TEST(TermName, OnlyDumbItselfIsDumb) {
  const struct {
    const char* value;
    bool dumb;
  } cases[] = {{nullptr, false}, {"", false}, {"dumb", true}, {"dumb-emacs", false}, {"xterm", false}};
  for (const auto& c : cases)
    EXPECT_EQ(term::TermIsDumb(c.value), c.dumb) << (c.value ? c.value : "(not set)");
}

// The name must begin with "screen", so "xscreen" fails, and a "-bce" at its end rules it out,
// also after "-256color". An unset TERM gives false.
TEST(TermName, ScreenWithoutBceMayEraseInTheDefaultColours) {
  const struct {
    const char* value;
    bool default_erase;
  } cases[] = {
      {nullptr, false},          {"screen", true},
      {"screen-256color", true}, {"screen.xterm-256color", true},
      {"screen-bce", false},     {"screen-256color-bce", false},
      {"tmux-256color", false},  {"xterm-256color", false},
      {"xscreen", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(term::TermMayEraseInDefaultColours(c.value), c.default_erase)
        << (c.value ? c.value : "(not set)");
  }
}

}  // namespace
