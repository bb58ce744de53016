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

#include <vector>

#include "app/virtual_run.h"
#include "ncurses_cells.h"

namespace {

constexpr int kEsc = 27;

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
  ncurses_cells::InitPairs();
  curs_set(0);
  int top = 1;
  ncurses_cells::Put(at_top[1]);
  refresh();
  for (;;) {
    const int ch = getch();
    if (ch == kEsc) break;
    const int was = top;
    if (ch == KEY_DOWN && top < last_top) ++top;
    if (ch == KEY_UP && top > 1) --top;
    if (top != was) {
      ncurses_cells::Put(at_top[static_cast<size_t>(top)]);
      refresh();
    }
  }
  endwin();
  return 0;
}
