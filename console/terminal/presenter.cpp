#include "console/terminal/presenter.h"

#include <string.h>

#include "console/cp437.h"
#include "console/terminal/ansi_colour.h"
#include "console/terminal/cursor_move.h"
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

// The attribute most of the cells have (the first of them on a tie).
uint8_t MostCommonAttr(const uint16_t* cells, int count) {
  int tally[256] = {};
  int best = CellAttr(cells[0]);
  for (int i = 0; i < count; ++i) {
    const int attr = CellAttr(cells[i]);
    if (++tally[attr] > tally[best]) best = attr;
  }
  return static_cast<uint8_t>(best);
}

}  // namespace

uint32_t Presenter::Look(uint16_t cell) {
  return ShowsBlank(CellChar(cell)) ? kBlankLook | AttrBackground(CellAttr(cell)) : cell;
}

uint32_t Presenter::Look(Shown shown) {
  if (shown == kNotShown) return kUnknownLook;
  // An erased cell is a blank in its background (kDefaultBackground, which
  // no PC cell has, for the terminal's own).
  if (shown & kErased) return kBlankLook | (shown & 0xFF);
  return Look(static_cast<uint16_t>(shown));
}

namespace {

// A row's key is the sum of its cells' looks, each times a weight of its
// column: odd numbers spread over 64 bits (splitmix64's), so that rows
// alike but for a cell or two, or for cells moved, differ. The products
// do not wait on each other, as a running hash's steps would.
struct ColumnWeights {
  uint64_t w[kScreenCols];
  constexpr ColumnWeights() : w() {
    uint64_t state = 0x9e3779b97f4a7c15u;
    for (uint64_t& weight : w) {
      uint64_t z = (state += 0x9e3779b97f4a7c15u);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
      weight = (z ^ (z >> 31)) | 1;
    }
  }
};
constexpr ColumnWeights kColumnWeights;

}  // namespace

uint64_t Presenter::RowKey(const uint16_t* cells, int row) {
  uint64_t key = 0;
  for (int x = 0; x < kScreenCols; ++x) key += Look(cells[row * kScreenCols + x]) * kColumnWeights.w[x];
  return key;
}

uint64_t Presenter::ShownRowKey(int row) const {
  uint64_t key = 0;
  for (int x = 0; x < kScreenCols; ++x) key += Look(shown_[row * kScreenCols + x]) * kColumnWeights.w[x];
  return key;
}

void Presenter::Clear(const uint16_t* cells, ByteBuffer& out) {
  uint8_t fill_bg = kDefaultBackground;
  if (erases_in_colour_ && terminal_cols_ >= kScreenCols && terminal_rows_ >= kScreenRows) {
    // The most common attribute of the cells: the erase gives their
    // background to the whole screen, and the pen stays ready for them.
    const uint8_t best = MostCommonAttr(cells, kCellCount);
    pen_ = kUnknown;
    SetPen(best, false, out);
    out.Put("\x1b[H\x1b[2J");
    fill_bg = AttrBackground(best);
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
    // outside the 80x25 area, whatever its size (and the one colour a
    // terminal that erases in its default colours erases in).
    out.Put("\x1b[0m\x1b[H\x1b[2J");
    pen_ = kPenDefault;
    cursor_x_ = 0;
    cursor_y_ = 0;
  }
  for (Shown& s : shown_) s = kErased | fill_bg;
  valid_ = true;
}

int Presenter::ChooseBodyShift(const uint16_t* cells) const {
  // For every shift k (the body's content moved up by k lines for k > 0),
  // count the body rows that would then already be right, comparing the
  // rows by their keys, each made once. Two rows with one key that differ
  // (which is all but never) only make a shift a poorer choice: every
  // cell is drawn as it is whatever the shift.
  uint64_t want[kScreenRows];
  uint64_t shown[kScreenRows];
  for (int r = kFirstBodyRow; r <= kLastBodyRow; ++r) {
    want[r] = RowKey(cells, r);
    shown[r] = ShownRowKey(r);
  }
  // A row the model does not know (a whole row, or none of it) matches
  // no row, whatever its key.
  const auto matches_at = [&](int r, int from) {
    return shown_[from * kScreenCols] != kNotShown && want[r] == shown[from];
  };
  int still_matches = 0;
  for (int r = kFirstBodyRow; r <= kLastBodyRow; ++r) {
    if (matches_at(r, r)) ++still_matches;
  }
  // A shift keeps at most kBodyRows - 1 rows: when the body is nearly all
  // in place already (nothing moved, the usual case), none can win.
  if (still_matches + kScrollGain > kBodyRows - 1) return 0;
  int best_k = 0;
  int best_matches = -1;
  for (int k = -(kBodyRows - 1); k <= kBodyRows - 1; ++k) {
    int matches = 0;
    for (int r = kFirstBodyRow; r <= kLastBodyRow; ++r) {
      const int from = r + k;
      if (from < kFirstBodyRow || from > kLastBodyRow) continue;
      if (matches_at(r, from)) ++matches;
    }
    if (matches > best_matches) {
      best_matches = matches;
      best_k = k;
    }
  }
  if (best_matches < still_matches + kScrollGain) return 0;
  return best_k;
}

void Presenter::ShiftBody(int shift, ByteBuffer& out) {
  const int k = shift > 0 ? shift : -shift;
  // Terminals fill the rows a scroll brings in with the current background
  // (most) or with their default one whatever the current colours are
  // (kitty). On a terminal of exactly 80 columns those rows count as not
  // shown, and drawing them erases them first in their own colours. A wider
  // terminal (or one of a width not known) scrolls whole rows, which beyond
  // column 80 must stay in the default colours: the scroll is made with the
  // default pen, in which both kinds of terminal fill, and the rows are
  // then known to be erased in the default colours.
  Shown incoming = kNotShown;
  if (terminal_cols_ != kScreenCols) {
    if (pen_ != kPenDefault) {
      out.Put("\x1b[0m");
      pen_ = kPenDefault;
    }
    incoming = kErased | kDefaultBackground;
  }

  out.Put("\x1b[2;24r");  // DECSTBM over screen rows 2..24; homes the cursor
  out.PutCsi(static_cast<unsigned>(k), shift > 0 ? 'S' : 'T');  // SU or SD
  out.Put("\x1b[r");                                            // the whole screen again; homes the cursor
  cursor_x_ = 0;
  cursor_y_ = 0;

  Shown moved[kBodyRows * kScreenCols];
  for (int r = kFirstBodyRow; r <= kLastBodyRow; ++r) {
    const int from = r + shift;
    Shown* dst = moved + (r - kFirstBodyRow) * kScreenCols;
    if (from < kFirstBodyRow || from > kLastBodyRow) {
      for (int x = 0; x < kScreenCols; ++x) dst[x] = incoming;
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

void Presenter::MoveTo(const uint16_t* cells, int x, int y, ByteBuffer& out) {
  const uint16_t* row = cells + y * kScreenCols;
  WriteCursorMove(PlanCursorMove(cursor_x_, cursor_y_, x, y, row, pen_), row, out);
  cursor_x_ = x;
  cursor_y_ = y;
}

void Presenter::DrawRow(const uint16_t* cells, int y, ByteBuffer& out) {
  const uint16_t* row = cells + y * kScreenCols;
  Shown* shown = shown_ + y * kScreenCols;

  if (shown[0] == kNotShown && erases_in_colour_) {
    // A row of the terminal whose colours are not known (it came in by a
    // scroll): erased to the end first in the colours most of it has. (A
    // terminal that erases only in its default colours gets every cell of
    // it written instead.)
    const uint8_t attr = MostCommonAttr(row, kScreenCols);
    MoveTo(cells, 0, y, out);
    SetPen(attr, true, out);
    out.Put("\x1b[K");
    for (int x = 0; x < kScreenCols; ++x) shown[x] = kErased | AttrBackground(attr);
  }

  // tail_from: the first column from which every cell to column 80 is a
  // blank in one background, so erasing to the end of the row draws them.
  int tail_from = kScreenCols;
  const uint8_t tail_bg = AttrBackground(CellAttr(row[kScreenCols - 1]));
  while (tail_from > 0 && ShowsBlank(CellChar(row[tail_from - 1])) &&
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
    if (erases_in_colour_ && x >= tail_from && last_changed - x + 1 >= kEraseMinCells) {
      MoveTo(cells, x, y, out);
      SetPen(CellAttr(row[x]), true, out);
      if (terminal_cols_ == kScreenCols) {
        out.Put("\x1b[K");  // EL: erase to the end of the row in the pen's background
      } else {
        // On a wider terminal EL would reach beyond column 80: ECH erases
        // just the cells up to it.
        out.PutCsi(static_cast<unsigned>(kScreenCols - x), 'X');
      }
      for (int cx = x; cx < kScreenCols; ++cx) shown[cx] = kErased | tail_bg;
      return;
    }
    MoveTo(cells, x, y, out);
    SetPen(CellAttr(row[x]), ShowsBlank(CellChar(row[x])), out);
    out.PutCp437(CellChar(row[x]));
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
  } else if (const int shift = ChooseBodyShift(cells); shift != 0) {
    ShiftBody(shift, out);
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
