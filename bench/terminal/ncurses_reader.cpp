// The yardstick for the terminal build's frame loop: a plain ncurses
// program on its terminal that shows the reader's own frames (the virtual
// console's, one for each top line) and moves a line for each Up or Down,
// drawing every cell of the new frame, until Esc. It waits for keys in
// getch, as an ncurses program does.
//
// Run by terminal_bench on a pty; not a test.
#define _XOPEN_SOURCE_EXTENDED 1
#include <locale.h>
#include <ncursesw/curses.h>
#include <wchar.h>

#include <vector>

#include "console/cp437.h"
#include "console/terminal/ansi_colour.h"
#include "console/virtual/virtual_console.h"

namespace {

constexpr int kEsc = 27;

short Ansi(int pc) { return static_cast<short>((pc & 8) + term::kPcToAnsi[pc & 7]); }

void Show(const vc::Screen& s) {
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) {
      const uint16_t cell = s[y * 80 + x];
      const uint8_t attr = static_cast<uint8_t>(cell >> 8);
      wchar_t wc[2] = {static_cast<wchar_t>(kCp437ToUnicode[cell & 0xFF]), 0};
      cchar_t cc;
      setcchar(&cc, wc, A_NORMAL, static_cast<short>(1 + (attr >> 4) * 16 + (attr & 15)), nullptr);
      mvadd_wch(y, x, &cc);
    }
  }
  refresh();
}

}  // namespace

int main() {
  setlocale(LC_ALL, "C.UTF-8");
  // The frame at each top line, from a run of Down held over the issue.
  const vc::RunResult run = vc::Run(vc::Script()
                                        .At(200)
                                        .KeyDown(vc::Key::Down)
                                        .At(200 + 215 * 1000.0 / 70)
                                        .KeyUp(vc::Key::Down)
                                        .At(5000)
                                        .Tap(vc::Key::Esc));
  std::vector<vc::Screen> at_top(1);
  for (const vc::Frame& f : run.frames) {
    if (f.pos >= static_cast<int>(at_top.size())) at_top.resize(static_cast<size_t>(f.pos) + 1);
    at_top[static_cast<size_t>(f.pos)] = f.cells;
  }
  const int last_top = static_cast<int>(at_top.size()) - 1;

  set_escdelay(25);
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  use_default_colors();
  for (int bg = 0; bg < 16; ++bg) {
    for (int fg = 0; fg < 16; ++fg) init_pair(static_cast<short>(1 + bg * 16 + fg), Ansi(fg), Ansi(bg));
  }
  curs_set(0);
  int top = 1;
  Show(at_top[1]);
  for (;;) {
    const int ch = getch();
    if (ch == kEsc) break;
    const int was = top;
    if (ch == KEY_DOWN && top < last_top) ++top;
    if (ch == KEY_UP && top > 1) --top;
    if (top != was) Show(at_top[static_cast<size_t>(top)]);
  }
  endwin();
  return 0;
}
