// The reader's cells through ncurses, as the benchmark's yardsticks draw
// them: a colour pair for each PC attribute on the terminal's 16 ANSI
// colours, and each cell as its code page 437 character.
#pragma once

#include "console/virtual/virtual_console.h"

namespace ncurses_cells {

// Makes pair 1 + attribute for every attribute; after start_color.
void InitPairs();

// Puts every cell of the screen on stdscr, without refreshing it.
void Put(const vc::Screen& screen);

// Puts the one cell (x, y) of the screen on stdscr.
void PutCell(const vc::Screen& screen, int x, int y);

}  // namespace ncurses_cells
