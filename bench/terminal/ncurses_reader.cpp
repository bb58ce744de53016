// The yardstick for the terminal build's frame loop: a plain ncurses
// program on its terminal that shows the reader's own frames (the virtual
// console's, one for each top line) and moves a line for each Up or Down,
// until Esc. It waits for keys in getch, as an ncurses program does, and it
// is written as a careful ncurses program is: a move scrolls the body with
// wscrl (idlok lets ncurses use the terminal's own scrolling) and then puts
// only the cells that differ from what the window already holds, so that
// the comparison is with ncurses at its best, not with a program that
// redraws every cell of every frame.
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
constexpr int kCols = 80;
// The body: screen rows 2 to 24, cell rows 1 to 23.
constexpr int kBodyTop = 1;
constexpr int kBodyBottom = 23;

// What the window holds: the screen put last, scrolled as the window was.
vc::Screen shown{};

// Scrolls the body by `lines` (up for a positive count), as wscrl does the
// window.
void ScrollShown(int lines) {
  vc::Screen next = shown;
  for (int y = kBodyTop; y <= kBodyBottom; ++y) {
    const int from = y + lines;
    for (int x = 0; x < kCols; ++x) {
      next[y * kCols + x] = from >= kBodyTop && from <= kBodyBottom ? shown[from * kCols + x] : 0;
    }
  }
  shown = next;
}

// Puts the cells of `want` that the window does not hold yet.
void PutChanged(const vc::Screen& want) {
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < kCols; ++x) {
      if (want[y * kCols + x] != shown[y * kCols + x]) ncurses_cells::PutCell(want, x, y);
    }
  }
  shown = want;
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
  ncurses_cells::InitPairs();
  curs_set(0);
  idlok(stdscr, TRUE);
  setscrreg(kBodyTop, kBodyBottom);
  int top = 1;
  ncurses_cells::Put(at_top[1]);
  shown = at_top[1];
  refresh();
  for (;;) {
    const int ch = getch();
    if (ch == kEsc) break;
    const int was = top;
    if (ch == KEY_DOWN && top < last_top) ++top;
    if (ch == KEY_UP && top > 1) --top;
    if (top != was) {
      // Scrolling only here: with it on, a cell put in the bottom-right
      // corner would scroll the window too.
      scrollok(stdscr, TRUE);
      wscrl(stdscr, top - was);
      scrollok(stdscr, FALSE);
      ScrollShown(top - was);
      PutChanged(at_top[static_cast<size_t>(top)]);
      refresh();
    }
  }
  endwin();
  return 0;
}
