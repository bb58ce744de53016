// The too-small notice's word wrap: whole words where they fit, long words
// broken, and no more lines than fit.
#include "console/terminal/word_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Copies the views that WrapWords fills in into strings, which compare directly with the expected
// lists. The array has 64 entries while max_lines goes through unchecked, so a case must keep
// max_lines at 64 or less.
Lines Wrap(std::string_view text, int width, int max_lines) {
  std::string_view lines[64];
  // Only the first n entries are read, so a count of 0, as wanted for no width or no rows, gives
  // an empty list.
  const int n = term::WrapWords(text, width, lines, max_lines);
  return Lines(lines, lines + n);
}

TEST(WordWrap, WordsWhereTheyFitLongWordsBrokenAndNoMoreLinesThanFit) {
  // The notice has 58 characters, so width 60 takes it whole. At width 40 the first line stops
  // after 37, because adding "larger." would make it 45.
  const std::string_view notice = "Quillmor needs a terminal of 80x25 or larger. Esc ends it.";
  const struct {
    const char* name;
    std::string_view text;
    int width, max_lines;
    Lines want;
  } cases[] = {
      {"fits on one line", notice, 60, 10, {std::string(notice)}},
      {"40 columns", notice, 40, 10, {"Quillmor needs a terminal of 80x25 or", "larger. Esc ends it."}},
      {"a blank just past the width", "abcd efgh", 4, 10, {"abcd", "efgh"}},
      {"a word longer than the width", "abcdefghij k", 4, 10, {"abcd", "efgh", "ij k"}},
      {"one column", "ab c", 1, 10, {"a", "b", "c"}},
      {"fewer rows than lines", notice, 10, 3, {"Quillmor", "needs a", "terminal"}},
      {"one cell", notice, 1, 1, {"Q"}},
      {"blanks around and between", "  a   b  ", 3, 10, {"a", "b"}},
      {"no width", notice, 0, 10, {}},
      {"no rows", notice, 10, 0, {}},
  };
  for (const auto& c : cases) {
    const Lines got = Wrap(c.text, c.width, c.max_lines);
    EXPECT_EQ(got, c.want) << c.name;
    // An empty result skips this loop.
    for (const std::string& line : got) EXPECT_LE(line.size(), static_cast<size_t>(c.width)) << c.name;
  }
}

}  // namespace
