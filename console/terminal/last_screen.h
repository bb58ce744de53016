// The screen the reader leaves behind, as bytes: a pure function of the
// cells (the farewell), the text device's cursor and the terminal's size.
#pragma once

#include <stdint.h>

#include "console/terminal/byte_buffer.h"

namespace term {

// Appends what leaves the terminal, in its own modes (auto-wrap on, its
// default colours), showing the text of cells (80x25, row by row) on the
// cleared screen with the cursor at 1-based (cursor_col, cursor_row), so
// that the shell's prompt follows the text. On a terminal of cols x rows
// (0 when it does not say) that holds the page's rows up to the cursor's,
// each row's text goes to its own row, as on the PC. On one narrower than
// the page, or with fewer rows than the cursor's (80x2), the rows up to
// the cursor's flow instead: each row's text in pieces of the terminal's
// width, each ended by a line end, so that every row reads whole, one
// after another (scrolling where the rows run out), and the cursor follows
// them.
void AppendLastScreen(const uint16_t* cells, int cursor_col, int cursor_row, int cols, int rows,
                      ByteBuffer& out);

}  // namespace term
