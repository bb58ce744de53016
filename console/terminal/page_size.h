// Whether the terminal is large enough for the page.
#pragma once

#include "console/pc.h"

namespace term {

// A terminal of cols x rows cells shows the whole 80x25 page; one that does
// not give its size (0 for either) is taken to be large enough.
constexpr bool ShowsWholePage(int cols, int rows) {
  return cols == 0 || rows == 0 || (cols >= kScreenCols && rows >= kScreenRows);
}

}  // namespace term
