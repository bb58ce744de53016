#include "console/terminal/presenter.h"

#include <string.h>

#include "console/cp437.h"
#include "console/terminal/ansi_colour.h"
#include "console/vga_palette.h"

namespace term {
namespace {

constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";
constexpr int kFirstBodyRow = 1;  // 0-based cell rows of the scroll region
constexpr int kLastBodyRow = 23;
constexpr int kBodyRows = kLastBodyRow - kFirstBodyRow + 1;
// A scroll pays for its three sequences only when it saves whole rows.
constexpr int kScrollGain = 2;
// Erasing to the end of the row costs three to five bytes; below this many
// cells writing the blanks is as cheap.
constexpr int kEraseMinCells = 4;
constexpr char kBackspace = 0x08;
constexpr char kLineFeed = 0x0A;
constexpr char kCarriageReturn = 0x0D;

// Cells 00h and 20h both show as a blank, whose foreground cannot be seen.
bool IsBlank(uint8_t ch) { return ch == kBlank || ch == 0x00; }

int Utf8Length(uint8_t ch) {
  char scratch[3];
  return Cp437ToUtf8(ch, scratch);
}

// "\e[" n final, with n left out when it is 1.
void PutCsi(ByteBuffer& out, unsigned n, char final) {
  out.Put("\x1b[");
  if (n != 1) out.PutNumber(n);
  out.Put(final);
}
int CsiCost(unsigned n) { return 3 + (n == 1 ? 0 : DigitCount(n)); }

}  // namespace

bool Presenter::Same(int index, uint16_t cell) const {
  const Shown shown = shown_[index];
  const uint8_t ch = CellChar(cell);
  const uint8_t bg = AttrBackground(CellAttr(cell));
  if (shown & kErased) return IsBlank(ch) && (shown & 0xFF) == bg;
  if (shown == cell) return true;
  return IsBlank(ch) && IsBlank(CellChar(static_cast<uint16_t>(shown))) &&
         AttrBackground(CellAttr(static_cast<uint16_t>(shown))) == bg;
}

bool Presenter::RowSame(const uint16_t* cells, int cell_row, int shown_row) const {
  const uint16_t* row = cells + cell_row * kScreenCols;
  const Shown* shown = shown_ + shown_row * kScreenCols;
  for (int x = 0; x < kScreenCols; ++x) {
    if (shown[x] == row[x]) continue;
    if (!Same(static_cast<int>(shown - shown_) + x, row[x])) return false;
  }
  return true;
}

void Presenter::Clear(const uint16_t* cells, ByteBuffer& out) {
  uint8_t fill_bg = kDefaultBackground;
  if (terminal_cols_ >= kScreenCols && terminal_rows_ >= kScreenRows) {
    // The most common attribute of the cells: the erase gives their
    // background to the whole screen, and the pen stays ready for them.
    int count[256] = {};
    int best = CellAttr(cells[0]);
    for (int i = 0; i < kCellCount; ++i) {
      const int attr = CellAttr(cells[i]);
      if (++count[attr] > count[best]) best = attr;
    }
    pen_ = kUnknown;
    SetPen(static_cast<uint8_t>(best), false, out);
    out.Put("\x1b[H\x1b[2J");
    fill_bg = AttrBackground(static_cast<uint8_t>(best));
    // Beyond 80x25 the terminal stays blank in its own colours.
    if (terminal_cols_ > kScreenCols || terminal_rows_ > kScreenRows) {
      out.Put("\x1b[0m");
      pen_ = kPenDefault;
      if (terminal_cols_ > kScreenCols) {
        for (int y = 1; y <= kScreenRows; ++y) {
          out.Put("\x1b[");
          out.PutNumber(static_cast<unsigned>(y));
          out.Put(";81H\x1b[K");
        }
      }
      if (terminal_rows_ > kScreenRows) out.Put("\x1b[26H\x1b[J");
    }
    cursor_x_ = kUnknown;
    cursor_y_ = kUnknown;
  } else {
    // Default colours, so the cleared terminal is in the user's own colours
    // outside the 80x25 area, whatever its size.
    out.Put("\x1b[0m\x1b[H\x1b[2J");
    pen_ = kPenDefault;
    cursor_x_ = 0;
    cursor_y_ = 0;
  }
  for (Shown& s : shown_) s = kErased | fill_bg;
  valid_ = true;
}

void Presenter::ScrollBody(const uint16_t* cells, ByteBuffer& out) {
  // For every shift k (the body's content moved up by k lines for k > 0),
  // count the body rows that would then already be right.
  int still_matches = 0;
  for (int r = kFirstBodyRow; r <= kLastBodyRow; ++r) {
    if (RowSame(cells, r, r)) ++still_matches;
  }
  // A shift keeps at most kBodyRows - 1 rows: when the body is nearly all
  // in place already (nothing moved, the usual case), none can win.
  if (still_matches + kScrollGain > kBodyRows - 1) return;
  int best_k = 0;
  int best_matches = -1;
  for (int k = -(kBodyRows - 1); k <= kBodyRows - 1; ++k) {
    int matches = 0;
    for (int r = kFirstBodyRow; r <= kLastBodyRow; ++r) {
      const int from = r + k;
      if (from < kFirstBodyRow || from > kLastBodyRow) continue;
      if (RowSame(cells, r, from)) ++matches;
    }
    if (matches > best_matches) {
      best_matches = matches;
      best_k = k;
    }
  }
  if (best_k == 0 || best_matches < still_matches + kScrollGain) return;

  const int k = best_k > 0 ? best_k : -best_k;
  // The rows that come in are erased in the current background: take the
  // colours of the first uncovered cell, so its row needs the least drawing.
  const int first_new = best_k > 0 ? kLastBodyRow - k + 1 : kFirstBodyRow;
  // The scroll moves whole rows of the terminal: on one wider than 80
  // columns (or of a width not known) the rows that come in must be blank
  // in the default colours beyond column 80, so there they are erased in
  // those.
  uint8_t fill_bg = kDefaultBackground;
  if (terminal_cols_ == kScreenCols) {
    const uint16_t sample = cells[first_new * kScreenCols];
    SetPen(CellAttr(sample), false, out);
    fill_bg = AttrBackground(CellAttr(sample));
  } else if (pen_ != kPenDefault) {
    out.Put("\x1b[0m");
    pen_ = kPenDefault;
  }

  out.Put("\x1b[2;24r");  // DECSTBM over screen rows 2..24; homes the cursor
  PutCsi(out, static_cast<unsigned>(k), best_k > 0 ? 'S' : 'T');  // SU or SD
  out.Put("\x1b[r");  // the whole screen again; homes the cursor
  cursor_x_ = 0;
  cursor_y_ = 0;

  Shown moved[kBodyRows * kScreenCols];
  for (int r = kFirstBodyRow; r <= kLastBodyRow; ++r) {
    const int from = r + best_k;
    Shown* dst = moved + (r - kFirstBodyRow) * kScreenCols;
    if (from < kFirstBodyRow || from > kLastBodyRow) {
      for (int x = 0; x < kScreenCols; ++x) dst[x] = kErased | fill_bg;
    } else {
      memcpy(dst, shown_ + from * kScreenCols, sizeof(Shown) * kScreenCols);
    }
  }
  memcpy(shown_ + kFirstBodyRow * kScreenCols, moved, sizeof moved);
}

void Presenter::PutColour(bool background, uint8_t pc, ByteBuffer& out) const {
  if (direct_colour_) {
    const uint32_t rgb = kVgaPalette[pc & 15];
    out.Put(background ? "48;2;" : "38;2;");
    out.PutNumber(rgb >> 16);
    out.Put(';');
    out.PutNumber((rgb >> 8) & 0xFF);
    out.Put(';');
    out.PutNumber(rgb & 0xFF);
  } else {
    out.PutNumber(static_cast<unsigned>(background ? BackgroundCode(pc) : ForegroundCode(pc)));
  }
}

void Presenter::SetPen(uint8_t attr, bool blank, ByteBuffer& out) {
  if (pen_ == attr) return;
  const uint8_t fg = AttrForeground(attr);
  const uint8_t bg = AttrBackground(attr);
  bool set_fg = true;
  bool set_bg = true;
  if (pen_ >= 0) {
    const uint8_t pen_fg = AttrForeground(static_cast<uint8_t>(pen_));
    const uint8_t pen_bg = AttrBackground(static_cast<uint8_t>(pen_));
    // A blank shows only its background, so for one the foreground may stay.
    set_fg = pen_fg != fg && !blank;
    set_bg = pen_bg != bg;
    if (!set_fg && !set_bg) return;
    pen_ = ((set_bg ? bg : pen_bg) << 4) | (set_fg ? fg : pen_fg);
  } else {
    pen_ = attr;
  }
  out.Put("\x1b[");
  if (set_fg) PutColour(false, fg, out);
  if (set_fg && set_bg) out.Put(';');
  if (set_bg) PutColour(true, bg, out);
  out.Put('m');
}

void Presenter::PutCellText(uint16_t cell, ByteBuffer& out) { out.PutCp437(CellChar(cell)); }

int Presenter::RewriteCost(const uint16_t* cells, int x, int y) const {
  if (pen_ < 0) return -1;
  const uint8_t pen = static_cast<uint8_t>(pen_);
  int cost = 0;
  for (int cx = cursor_x_; cx < x; ++cx) {
    const uint16_t cell = cells[y * kScreenCols + cx];
    const uint8_t attr = CellAttr(cell);
    const bool looks_same = IsBlank(CellChar(cell)) ? AttrBackground(attr) == AttrBackground(pen) : attr == pen;
    if (!looks_same) return -1;
    cost += Utf8Length(CellChar(cell));
  }
  return cost;
}

void Presenter::MoveTo(const uint16_t* cells, int x, int y, ByteBuffer& out) {
  if (cursor_x_ == x && cursor_y_ == y) return;

  // Absolute: CUP, with the column left out for column 1.
  int best = 3 + (y == 0 && x == 0 ? 0 : DigitCount(static_cast<unsigned>(y + 1))) +
             (x == 0 ? 0 : 1 + DigitCount(static_cast<unsigned>(x + 1)));
  enum class Way { Cup, Relative } way = Way::Cup;
  int vertical = 0;    // cost of reaching row y
  int horizontal = 0;  // cost of reaching column x from the column we are in
  bool use_cr = false;
  bool rewrite = false;

  if (cursor_y_ != kUnknown) {
    const int dy = y - cursor_y_;
    // Line feeds go down one row each; the target row is at most 25, so
    // none of them starts on the last row and none scrolls.
    vertical = dy > 0 ? (dy < CsiCost(static_cast<unsigned>(dy)) ? dy : CsiCost(static_cast<unsigned>(dy)))
                      : dy < 0 ? CsiCost(static_cast<unsigned>(-dy)) : 0;
    // From column 1 after a carriage return.
    const int via_cr = 1 + (x == 0 ? 0 : CsiCost(static_cast<unsigned>(x)));
    int from_here = -1;
    bool here_rewrites = false;
    if (cursor_x_ != kUnknown) {
      const int dx = x - cursor_x_;
      if (dx > 0) {
        from_here = CsiCost(static_cast<unsigned>(dx));
        if (dy == 0) {
          const int rw = RewriteCost(cells, x, y);
          if (rw >= 0 && rw < from_here) {
            from_here = rw;
            here_rewrites = true;
          }
        }
      } else if (dx < 0) {
        from_here = -dx < CsiCost(static_cast<unsigned>(-dx)) ? -dx : CsiCost(static_cast<unsigned>(-dx));
      } else {
        from_here = 0;
      }
    }
    if (from_here >= 0 && from_here <= via_cr) {
      horizontal = from_here;
      rewrite = here_rewrites;
    } else {
      horizontal = via_cr;
      use_cr = true;
    }
    if (vertical + horizontal < best) {
      best = vertical + horizontal;
      way = Way::Relative;
    }
  }

  if (way == Way::Cup) {
    out.PutCursorPosition(static_cast<unsigned>(x + 1), static_cast<unsigned>(y + 1));
  } else {
    const int dy = y - cursor_y_;
    if (dy > 0) {
      if (dy < CsiCost(static_cast<unsigned>(dy))) {
        for (int i = 0; i < dy; ++i) out.Put(kLineFeed);
      } else {
        PutCsi(out, static_cast<unsigned>(dy), 'B');
      }
    } else if (dy < 0) {
      PutCsi(out, static_cast<unsigned>(-dy), 'A');
    }
    if (use_cr) {
      out.Put(kCarriageReturn);
      if (x != 0) PutCsi(out, static_cast<unsigned>(x), 'C');
    } else if (rewrite) {
      for (int cx = cursor_x_; cx < x; ++cx) PutCellText(cells[y * kScreenCols + cx], out);
    } else {
      const int dx = x - cursor_x_;
      if (dx > 0) {
        PutCsi(out, static_cast<unsigned>(dx), 'C');
      } else if (dx < 0) {
        if (-dx < CsiCost(static_cast<unsigned>(-dx))) {
          for (int i = 0; i < -dx; ++i) out.Put(kBackspace);
        } else {
          PutCsi(out, static_cast<unsigned>(-dx), 'D');
        }
      }
    }
  }
  cursor_x_ = x;
  cursor_y_ = y;
}

void Presenter::DrawRow(const uint16_t* cells, int y, ByteBuffer& out) {
  const uint16_t* row = cells + y * kScreenCols;
  Shown* shown = shown_ + y * kScreenCols;

  // tail_from: the first column from which every cell to column 80 is a
  // blank in one background, so erasing to the end of the row draws them.
  int tail_from = kScreenCols;
  const uint8_t tail_bg = AttrBackground(CellAttr(row[kScreenCols - 1]));
  while (tail_from > 0 && IsBlank(CellChar(row[tail_from - 1])) &&
         AttrBackground(CellAttr(row[tail_from - 1])) == tail_bg) {
    --tail_from;
  }
  int last_changed = -1;
  for (int x = kScreenCols - 1; x >= 0; --x) {
    if (!Same(y * kScreenCols + x, row[x])) {
      last_changed = x;
      break;
    }
  }

  for (int x = 0; x <= last_changed; ++x) {
    if (Same(y * kScreenCols + x, row[x])) continue;
    if (x >= tail_from && last_changed - x + 1 >= kEraseMinCells) {
      MoveTo(cells, x, y, out);
      SetPen(CellAttr(row[x]), true, out);
      if (terminal_cols_ == kScreenCols) {
        out.Put("\x1b[K");  // EL: erase to the end of the row in the pen's background
      } else {
        // On a wider terminal EL would reach beyond column 80: ECH erases
        // just the cells up to it.
        PutCsi(out, static_cast<unsigned>(kScreenCols - x), 'X');
      }
      for (int cx = x; cx < kScreenCols; ++cx) shown[cx] = kErased | tail_bg;
      return;
    }
    MoveTo(cells, x, y, out);
    SetPen(CellAttr(row[x]), IsBlank(CellChar(row[x])), out);
    PutCellText(row[x], out);
    shown[x] = row[x];
    // With auto-wrap off the cursor stays on column 80 after writing there;
    // rather than rely on that, the column counts as unknown.
    cursor_x_ = x == kScreenCols - 1 ? kUnknown : x + 1;
  }
}

void Presenter::Present(const uint16_t* cells, ByteBuffer& out) {
  const size_t start = out.size();
  out.Put(kSyncBegin);
  const size_t after_begin = out.size();
  if (!valid_) {
    Clear(cells, out);
  } else {
    ScrollBody(cells, out);
  }
  for (int y = 0; y < kScreenRows; ++y) DrawRow(cells, y, out);
  if (out.size() == after_begin) {
    // Nothing to change: nothing is sent.
    out.Truncate(start);
    return;
  }
  out.Put(kSyncEnd);
}

}  // namespace term
