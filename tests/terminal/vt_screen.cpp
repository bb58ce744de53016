/*
 * Turns a stream of terminal output into a grid of code page 437 cells that a test can compare
 * with the PC screen it expects. Feed runs each byte through a state machine whose state lives in
 * members, so a sequence may end in a later call; characters go to Print, and finished control
 * sequences to Csi, which hands colours to Sgr. These share the cursor, the current colours and
 * the scroll region. Input the model does not handle is mostly noted in errors_ while parsing goes
 * on, so a test has to look there as well as at the cells.
 */
#include "vt_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/cp437.h"

namespace vt {
namespace {

// DECNKM: the keypad's application mode as a private mode.
constexpr int kKeypadMode = 66;

// PC colour for an ANSI index: the inverse of the reader's mapping, written
// out independently here.
int PcFromAnsi(int ansi) {
  // The two orders swap the bits for red and blue: ANSI 1 (red) is PC 4, and ANSI 3 (yellow) is PC
  // 6. The index must be 0 to 7, which Sgr's range checks ensure.
  static const int kTable[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kTable[ansi];
}

// An empty field becomes -1, so it can be told from a written 0: "5;;7" gives 5, -1, 7. The result
// is never empty, as "" gives a single -1.
std::vector<int> Numbers(std::string_view params) {
  std::vector<int> out;
  std::string cur;
  for (char c : params) {
    if (c == ';') {
      out.push_back(cur.empty() ? -1 : std::atoi(cur.c_str()));
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur.empty() ? -1 : std::atoi(cur.c_str()));
  return out;
}

// A parameter that is absent, empty or 0 takes the default, so CSI 0 A moves up one row just as
// CSI A does.
int Arg(const std::vector<int>& n, size_t i, int missing) {
  return i < n.size() && n[i] > 0 ? n[i] : missing;
}

}  // namespace

Screen::Screen(int cols, int rows) : cols_(cols), rows_(rows), cells_(cols * rows), bottom_(rows - 1) {}

std::string Screen::RowText(int y) const {
  std::string text;
  for (int x = 0; x < cols_; ++x) text += static_cast<char>(cells_[y * cols_ + x].ch);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool Screen::Mode(int n) const {
  // The keypad mode has its own flag because ESC = and ESC > change it too; Csi keeps 66 out of
  // modes_.
  if (n == kKeypadMode) return keypad_app_;
  return std::find(modes_.begin(), modes_.end(), n) != modes_.end();
}

void Screen::FillUnknown() {
  for (Cell& c : cells_) c = Cell{0x20, kUnknown, kUnknown};
}

void Screen::Error(const std::string& what) { errors_.push_back(what); }

void Screen::Feed(std::string_view bytes) {
  for (unsigned char b : bytes) {
    if (utf8_left_ > 0) {
      if ((b & 0xC0) != 0x80) {
        Error("broken UTF-8");
        // There is no continue here: the byte that broke the character goes on to the switch and
        // is handled as a fresh one.
        utf8_left_ = 0;
      } else {
        // Each continuation byte adds six bits: E2 94 80 starts as 2, becomes 94h, then 2500h,
        // which is printed when no byte is left to come.
        utf8_cp_ = (utf8_cp_ << 6) | (b & 0x3F);
        if (--utf8_left_ == 0) Print(utf8_cp_);
        continue;
      }
    }
    switch (state_) {
      case State::Ground:
        // Anything but a character ends a pending wrap.
        if (b < 0x20 || b == 0x7F) wrap_pending_ = false;
        if (b == 0x1B) {
          state_ = State::Escape;
        } else if (b == '\r') {
          x_ = 0;
        } else if (b == '\n') {
          // Only the region's last row scrolls. Below the region the cursor moves down until the
          // screen's last row, where a line feed does nothing. The column stays as it is.
          if (y_ == bottom_) {
            ScrollUp(top_, bottom_, 1);
          } else if (y_ < rows_ - 1) {
            ++y_;
          }
        } else if (b == 0x08) {
          if (x_ > 0) --x_;
        } else if (b == 0x18) {
          // CAN: nothing in progress in ground state.
        } else if (b < 0x20 || b == 0x7F) {
          Error("control byte " + std::to_string(b));
        } else if (b < 0x80) {
          Print(b);
        } else if ((b & 0xE0) == 0xC0) {
          utf8_cp_ = b & 0x1F;
          utf8_left_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
          utf8_cp_ = b & 0x0F;
          utf8_left_ = 2;
        } else {
          Error("unexpected UTF-8 lead byte");
        }
        break;
      case State::Escape:
        if (b == '[') {
          state_ = State::Csi;
          seq_.clear();
        } else if (b == 'P') {
          state_ = State::String;  // a request such as XTGETTCAP: no screen change
        } else if (b == '=') {
          keypad_app_ = true;
          state_ = State::Ground;
        } else if (b == '>') {
          keypad_app_ = false;
          state_ = State::Ground;
        } else {
          Error(std::string("unknown escape ") + static_cast<char>(b));
          state_ = State::Ground;
        }
        break;
      case State::String:
        if (b == 0x1B) state_ = State::StringEscape;
        break;
      // Only ESC followed by a backslash ends the string; after another byte the string goes on.
      case State::StringEscape: state_ = b == '\\' ? State::Ground : State::String; break;
      case State::Csi:
        // CAN drops the sequence unfinished. What seq_ holds is harmless, since the next ESC [
        // clears it.
        if (b == 0x18) {
          state_ = State::Ground;
        } else if (b >= 0x40 && b <= 0x7E) {
          state_ = State::Ground;
          Csi(seq_, static_cast<char>(b));
        } else {
          seq_ += static_cast<char>(b);
        }
        break;
    }
  }
}

void Screen::Print(uint32_t cp) {
  // The byte whose character this is; the blank is 20h (00h shows as one).
  const int ch = UnicodeToCp437(cp);
  // A character that cannot be shown leaves the cell, the cursor and a pending wrap untouched.
  if (ch < 0) {
    Error("character outside code page 437");
    return;
  }
  if (wrap_pending_) {
    // The character after one in the last column, with auto-wrap on,
    // goes to the start of the next row (which may scroll).
    wrap_pending_ = false;
    x_ = 0;
    if (y_ == bottom_) {
      ScrollUp(top_, bottom_, 1);
    } else if (y_ < rows_ - 1) {
      ++y_;
    }
  }
  Cell& cell = cells_[y_ * cols_ + x_];
  cell.ch = static_cast<uint8_t>(ch);
  cell.fg = fg_;
  cell.bg = bg_;
  if (x_ < cols_ - 1) {
    ++x_;
  } else if (autowrap_) {
    // The cursor stays on the last column until another character comes, so filling the bottom
    // right cell does not scroll by itself. Every escape sequence begins with ESC, which ends the
    // wait in Feed. With auto-wrap off, later characters overwrite this cell.
    wrap_pending_ = true;
  }
}

Cell Screen::ScrollFill() const {
  return Cell{0x20, kDefault, scroll_fill_default_ || erase_default_ ? kDefault : bg_};
}

void Screen::ScrollUp(int top, int bottom, int n) {
  for (int i = 0; i < n; ++i) {
    // Only a scroll of the whole screen saves its top row, and it must do so before the copying
    // below overwrites that row.
    if (top == 0 && bottom == rows_ - 1) scrolled_off_.push_back(RowText(0));
    for (int y = top; y < bottom; ++y) {
      std::copy_n(cells_.begin() + (y + 1) * cols_, cols_, cells_.begin() + y * cols_);
    }
    for (int x = 0; x < cols_; ++x) cells_[bottom * cols_ + x] = ScrollFill();
  }
}

void Screen::ScrollDown(int top, int bottom, int n) {
  for (int i = 0; i < n; ++i) {
    // Runs from the bottom up, so each row is read before it is overwritten; the other way round,
    // the top row would be repeated all the way down.
    for (int y = bottom; y > top; --y) {
      std::copy_n(cells_.begin() + (y - 1) * cols_, cols_, cells_.begin() + y * cols_);
    }
    for (int x = 0; x < cols_; ++x) cells_[top * cols_ + x] = ScrollFill();
  }
}

// The VGA palette, written out here apart from the reader's own table.
int PcFromRgb(int r, int g, int b) {
  static const int kVga[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                  {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                  {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                  {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  for (int i = 0; i < 16; ++i) {
    if (kVga[i][0] == r && kVga[i][1] == g && kVga[i][2] == b) return i;
  }
  // Differs from kDefault and kUnknown as well as from each PC colour, so a wrong colour cannot
  // pass for one of them.
  return -100;
}

void Screen::Sgr(std::string_view params) {
  const std::vector<int> numbers = Numbers(params);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int n = numbers[i];
    // Needs all four numbers after the 38 or 48: 38;2;170;85;0 sets the foreground to 6. The
    // loop's own step passes the 38, and i += 4 the rest.
    if ((n == 38 || n == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
      const int pc = PcFromRgb(numbers[i + 2], numbers[i + 3], numbers[i + 4]);
      if (pc < 0) Error("a 24-bit colour outside the VGA palette");
      (n == 38 ? fg_ : bg_) = pc;
      i += 4;
      continue;
    }
    // A bare CSI m arrives here as -1 and resets both colours, as 0 does.
    if (n <= 0) {
      fg_ = bg_ = kDefault;
    } else if (n >= 30 && n <= 37) {
      fg_ = PcFromAnsi(n - 30);
    } else if (n >= 90 && n <= 97) {
      // The bright colours are the upper eight: 91 gives 8 + 4 = 12.
      fg_ = 8 + PcFromAnsi(n - 90);
    } else if (n >= 40 && n <= 47) {
      bg_ = PcFromAnsi(n - 40);
    } else if (n >= 100 && n <= 107) {
      bg_ = 8 + PcFromAnsi(n - 100);
    } else if (n == 39) {
      fg_ = kDefault;
    } else if (n == 49) {
      bg_ = kDefault;
    } else {
      Error("SGR " + std::to_string(n));  // bold (1) among them
    }
  }
}

void Screen::Csi(std::string_view params, char final) {
  if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '<')) {
    const char marker = params[0];
    const std::vector<int> n = Numbers(params.substr(1));
    if (marker == '?' && (final == 'h' || final == 'l')) {
      for (int m : n) {
        if (m == 2026) {
          // The depth may only go between 0 and 1, so a second start or an end without a start is
          // an error. 2026 also goes into modes_ below, so Mode answers for it.
          sync_ += final == 'h' ? 1 : -1;
          if (sync_ < 0 || sync_ > 1) Error("unbalanced synchronized update");
        } else if (m == 7) {
          autowrap_ = final == 'h';
        } else if (m == kKeypadMode) {
          keypad_app_ = final == 'h';
          continue;
        }
        if (final == 'h') {
          if (!Mode(m)) modes_.push_back(m);
        } else {
          modes_.erase(std::remove(modes_.begin(), modes_.end(), m), modes_.end());
        }
      }
      return;
    }
    if ((marker == '?' && (final == 'u' || final == 'c' || final == 'p')) ||
        (marker == '>' && (final == 'u' || final == 'c')) || (marker == '<' && final == 'u')) {
      return;  // queries (mode queries too) and keyboard protocol push and pop: no screen change
    }
    Error("unknown private sequence");
    return;
  }
  const std::vector<int> n = Numbers(params);
  switch (final) {
    case 'H':
      // Positions count from 1 and are held to the screen: on 80 by 25, CSI 5;200 H gives row 4,
      // column 79, and a bare CSI H the top left corner.
      y_ = std::min(Arg(n, 0, 1), rows_) - 1;
      x_ = std::min(Arg(n, 1, 1), cols_) - 1;
      break;
    case 'A': y_ = std::max(y_ - Arg(n, 0, 1), 0); break;
    case 'B': y_ = std::min(y_ + Arg(n, 0, 1), rows_ - 1); break;
    case 'C': x_ = std::min(x_ + Arg(n, 0, 1), cols_ - 1); break;
    case 'D': x_ = std::max(x_ - Arg(n, 0, 1), 0); break;
    case 'J':
      // 2: the whole screen; 0: from the cursor to the end of the screen.
      if (Arg(n, 0, 0) == 2) {
        for (Cell& c : cells_) c = EraseFill();
      } else if (Arg(n, 0, 0) == 0) {
        for (size_t i = static_cast<size_t>(y_ * cols_ + x_); i < cells_.size(); ++i) cells_[i] = EraseFill();
      } else {
        Error("an erase above the cursor is not expected");
      }
      break;
    case 'K':
      if (Arg(n, 0, 0) != 0) Error("only an erase to the end of the row is expected");
      for (int x = x_; x < cols_; ++x) cells_[y_ * cols_ + x] = EraseFill();
      break;
    case 'X':
      // The count is cut at the row's end: from column 78 of 80, CSI 5 X blanks two cells. The
      // cursor does not move.
      for (int x = x_; x < std::min(cols_, x_ + Arg(n, 0, 1)); ++x) cells_[y_ * cols_ + x] = EraseFill();
      break;
    case 'm': Sgr(params); break;
    case 'c': break;  // a device attributes query
    case 'r':
      top_ = Arg(n, 0, 1) - 1;
      // A bare CSI r makes the region the whole screen again, as the missing bottom becomes rows_.
      bottom_ = Arg(n, 1, rows_) - 1;
      x_ = y_ = 0;
      break;
    case 'S': ScrollUp(top_, bottom_, Arg(n, 0, 1)); break;
    case 'T': ScrollDown(top_, bottom_, Arg(n, 0, 1)); break;
    default: Error(std::string("unknown CSI ") + final); break;
  }
}

std::string Screen::DiffFrom(const vc::Screen& want) const {
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) {
      // The low byte is the character, then four bits each of foreground and background: 1F41h is
      // 41h in 15 on 1. At checks no bounds, so the model must be at least 80 by 25.
      const uint16_t w = want[y * 80 + x];
      const uint8_t ch = static_cast<uint8_t>(w);
      const int fg = (w >> 8) & 0x0F;
      const int bg = (w >> 12) & 0x0F;
      const Cell& c = At(x, y);
      const bool blank = ch == 0x20 || ch == 0x00;
      const bool shown_blank = c.ch == 0x20 || c.ch == 0x00;
      // 00h and 20h count as the same blank. A background of kDefault is -1 and matches no wanted
      // colour, not even black, so a blank left in default colours is reported.
      const bool same = c.bg == kUnknown
                            ? blank && shown_blank
                            : (blank ? shown_blank : c.ch == ch) && c.bg == bg && (blank || c.fg == fg);
      if (!same) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "cell (%d,%d): want char %02X fg %d bg %d, shown char %02X fg %d bg %d", x, y, ch, fg,
                      bg, c.ch, c.fg, c.bg);
        return buf;
      }
    }
  }
  return {};
}

}  // namespace vt
