// Draws an 80x25 screen of PC cells into stdscr, where InitPairs must run before any cell is put,
// since PutCell picks its colour pair by number.
#define _XOPEN_SOURCE_EXTENDED 1
#include "ncurses_cells.h"

#include <ncursesw/curses.h>
#include <wchar.h>

#include "console/cp437.h"
#include "console/terminal/ansi_colour.h"

namespace ncurses_cells {

namespace {

constexpr int kColours = 16;

// Bit 3, the bright bit, stays; the table reorders the low three.
short Ansi(int pc) { return static_cast<short>((pc & 8) + term::kPcToAnsi[pc & 7]); }

}  // namespace

void InitPairs() {
  use_default_colors();
  // Pair 0 is ncurses's default, hence the 1: attribute 0x1F becomes pair 32.
  for (int bg = 0; bg < kColours; ++bg) {
    for (int fg = 0; fg < kColours; ++fg)
      init_pair(static_cast<short>(1 + bg * kColours + fg), Ansi(fg), Ansi(bg));
  }
}

void PutCell(const vc::Screen& s, int x, int y) {
  const uint16_t cell = s[y * 80 + x];
  const uint8_t attr = static_cast<uint8_t>(cell >> 8);
  wchar_t wc[2] = {static_cast<wchar_t>(kCp437ToUnicode[cell & 0xFF]), 0};
  cchar_t cc;
  setcchar(&cc, wc, A_NORMAL, static_cast<short>(1 + attr), nullptr);
  mvadd_wch(y, x, &cc);
}

void Put(const vc::Screen& s) {
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) PutCell(s, x, y);
  }
}

}  // namespace ncurses_cells
