// A small terminal model for the tests: it applies the subset of ECMA-48
// and xterm sequences that the reader sends to a grid of cells, so a test
// can see what a terminal would show. Anything outside that subset is
// recorded as an error rather than guessed at.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/virtual/virtual_console.h"

namespace vt {

// A colour as the terminal holds it: a PC colour 0..15, or kDefault. A
// screen read back from a terminal that leaves out erased cells marks
// those kUnknown.
inline constexpr int kDefault = -1;
inline constexpr int kUnknown = -2;

struct Cell {
  uint8_t ch = 0x20;  // code page 437 byte of the character shown
  int fg = kDefault;
  int bg = kDefault;
};

class Screen {
 public:
  Screen(int cols = 80, int rows = 25);

  // Marks every cell as not known (a blank in kUnknown colours).
  void FillUnknown();

  // How the rows a scroll brings in are filled: in the current background
  // (the start, as xterm and most emulators do), or in the terminal's
  // default colours whatever the current ones are (as kitty does).
  void FillScrolledRowsWithDefault(bool on) { scroll_fill_default_ = on; }

  // How erasures (ED, EL, ECH) fill: in the current background (the start)
  // or in the default colours whatever the current ones are, as GNU screen
  // does with its default settings (no bce); scrolls then fill so too.
  void EraseInDefault(bool on) { erase_default_ = on; }

  // Applies the bytes as a terminal would (sequences may be split).
  void Feed(std::string_view bytes);

  const Cell& At(int x, int y) const { return cells_[y * cols_ + x]; }
  // Row y's characters (code page 437 bytes), trailing blanks left out.
  std::string RowText(int y) const;
  // The rows that scrolled off the top of the whole screen, oldest first,
  // as RowText gave them.
  const std::vector<std::string>& scrolled_off() const { return scrolled_off_; }
  int rows() const { return rows_; }
  int cursor_x() const { return x_; }
  int cursor_y() const { return y_; }
  // Private modes set with CSI ? n h and not reset since; 66 (DECNKM) is
  // the keypad's application mode, which ESC = and ESC > set and reset too.
  bool Mode(int n) const;
  bool keypad_application() const { return keypad_app_; }
  int sync_depth() const { return sync_; }
  const std::vector<std::string>& errors() const { return errors_; }

  // Empty when the 80x25 area shows `want` (a blank's foreground cannot
  // be seen, so it is not compared; a cell not known must be a blank);
  // otherwise where it differs first.
  std::string DiffFrom(const vc::Screen& want) const;

 private:
  void Print(uint32_t cp);
  void Csi(std::string_view params, char final);
  void Sgr(std::string_view params);
  // A blank of a row that a scroll brings in.
  Cell ScrollFill() const;
  // A blank that an erasure leaves.
  Cell EraseFill() const { return Cell{0x20, kDefault, erase_default_ ? kDefault : bg_}; }
  void ScrollUp(int top, int bottom, int n);
  void ScrollDown(int top, int bottom, int n);
  void Error(const std::string& what);

  int cols_;
  int rows_;
  std::vector<Cell> cells_;
  int x_ = 0;
  int y_ = 0;
  int fg_ = kDefault;
  int bg_ = kDefault;
  int top_ = 0;
  int bottom_;
  bool autowrap_ = true;
  bool wrap_pending_ = false;  // a character went into the last column
  std::vector<std::string> scrolled_off_;
  bool scroll_fill_default_ = false;
  bool erase_default_ = false;
  bool keypad_app_ = false;
  int sync_ = 0;
  std::vector<int> modes_;
  std::vector<std::string> errors_;

  // Parser state.
  enum class State { Ground, Escape, Csi, String, StringEscape } state_ = State::Ground;
  std::string seq_;
  uint32_t utf8_cp_ = 0;
  int utf8_left_ = 0;
};

}  // namespace vt
