// The size check: the page needs all of 80x25; one row or column short
// (80x24 is the most common default size) gets the notice instead.
#include "console/terminal/page_size.h"

#include <gtest/gtest.h>

namespace {

TEST(PageSize, OnlyATerminalOfAtLeast80x25ShowsThePage) {
  const struct {
    int cols, rows;
    bool shows_page;
  } cases[] = {
      {80, 25, true},  {81, 26, true}, {200, 60, true}, {80, 24, false}, {79, 25, false}, {79, 24, false},
      {40, 10, false}, {1, 1, false},  {0, 0, true},    {0, 24, true},   {79, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(term::ShowsWholePage(c.cols, c.rows), c.shows_page) << c.cols << "x" << c.rows;
  }
}

}  // namespace
