/*
 * Plans a cursor move as at most two steps, one vertical and one horizontal, by pricing candidates
 * in output bytes, then writes the chosen steps. Planning starts from an absolute position, which
 * works from anywhere, and replaces it only when a relative route is strictly shorter. StepCost
 * and WriteCursorMove must agree byte for byte, so a change to a step's encoding belongs in both.
 */
#include "console/terminal/cursor_move.h"

#include "console/cp437.h"

namespace term {
namespace {

using Kind = MoveStep::Kind;

constexpr char kBackspace = 0x08;
constexpr char kLineFeed = 0x0A;
constexpr char kCarriageReturn = 0x0D;

int Utf8Length(uint8_t ch) {
  char scratch[3];
  return Cp437ToUtf8(ch, scratch);
}

// The bytes of one step of `move`.
int StepCost(const MoveStep& step, const CursorMove& move, const uint16_t* row) {
  switch (step.kind) {
    case Kind::kNone: return 0;
    case Kind::kPosition:
      // As ByteBuffer::PutCursorPosition writes it: the row left out for
      // the top left corner, the column for column 1.
      return 3 + (move.x == 0 && move.y == 0 ? 0 : DigitCount(static_cast<unsigned>(move.y + 1))) +
             (move.x == 0 ? 0 : 1 + DigitCount(static_cast<unsigned>(move.x + 1)));
    case Kind::kLineFeeds:
    case Kind::kBackspaces: return static_cast<int>(step.n);
    case Kind::kDown:
    case Kind::kUp:
    case Kind::kForward:
    case Kind::kBack: return CsiCost(step.n);
    case Kind::kReturn: return 1 + (step.n == 0 ? 0 : CsiCost(step.n));
    case Kind::kRewrite: {
      int cost = 0;
      for (unsigned i = 0; i < step.n; ++i)
        cost += Utf8Length(CellChar(row[move.from_x + static_cast<int>(i)]));
      return cost;
    }
  }
  return 0;
}

// Whether writing the cells from_x..x-1 again with `pen` leaves them looking
// as they do.
bool RewriteKeepsLook(const uint16_t* row, int from_x, int x, int pen) {
  if (pen < 0) return false;
  const uint8_t pen_attr = static_cast<uint8_t>(pen);
  for (int cx = from_x; cx < x; ++cx) {
    // With pen 17h, a blank stored as 12h passes because both backgrounds are 1; a letter stored
    // as 12h fails.
    const uint8_t attr = CellAttr(row[cx]);
    const bool same =
        ShowsBlank(CellChar(row[cx])) ? AttrBackground(attr) == AttrBackground(pen_attr) : attr == pen_attr;
    if (!same) return false;
  }
  return true;
}

}  // namespace

CursorMove PlanCursorMove(int from_x, int from_y, int x, int y, const uint16_t* row, int pen) {
  CursorMove move;
  // Filled in before any pricing, since StepCost reads the target and start column through the
  // lambda's reference to move.
  move.from_x = from_x;
  move.x = x;
  move.y = y;
  if (from_x == x && from_y == y) return move;
  const auto cost = [&](const MoveStep& step) { return StepCost(step, move, row); };
  // Of two ways, the second unless the first is cheaper.
  const auto cheaper = [&](const MoveStep& a, const MoveStep& b) { return cost(a) < cost(b) ? a : b; };

  move.horizontal = {Kind::kPosition, 0};
  move.cost = cost(move.horizontal);
  // An unknown row rules out relative steps; an unknown column alone still leaves the carriage
  // return below.
  if (from_y == kNotKnown) return move;

  const int dy = y - from_y;
  MoveStep vertical;
  if (dy > 0) {
    // Line feeds win up to three rows, 3 bytes against 4; at four rows both cost 4 and the tie
    // goes to CUD.
    vertical =
        cheaper({Kind::kLineFeeds, static_cast<unsigned>(dy)}, {Kind::kDown, static_cast<unsigned>(dy)});
  } else if (dy < 0) {
    vertical = {Kind::kUp, static_cast<unsigned>(-dy)};
  }
  MoveStep horizontal = {Kind::kReturn, static_cast<unsigned>(x)};
  if (from_x != kNotKnown) {
    const int dx = x - from_x;
    MoveStep here;
    if (dx > 0) {
      here = {Kind::kForward, static_cast<unsigned>(dx)};
      // Only on the same row, because row holds the target row's cells and says nothing of the one
      // being left.
      if (dy == 0 && RewriteKeepsLook(row, from_x, x, pen)) here = cheaper({Kind::kRewrite, here.n}, here);
    } else if (dx < 0) {
      here =
          cheaper({Kind::kBackspaces, static_cast<unsigned>(-dx)}, {Kind::kBack, static_cast<unsigned>(-dx)});
    }
    if (cost(here) <= cost(horizontal)) horizontal = here;
  }
  const int relative = cost(vertical) + cost(horizontal);
  // From (10, 4) to (8, 5), one line feed and two backspaces take 3 bytes against 6 for CSI 6;9H,
  // so the relative route replaces the position.
  if (relative < move.cost) {
    move.vertical = vertical;
    move.horizontal = horizontal;
    move.cost = relative;
  }
  return move;
}

void WriteCursorMove(const CursorMove& move, const uint16_t* row, ByteBuffer& out) {
  // An absolute move leaves vertical at kNone, so only its position is written.
  for (const MoveStep& step : {move.vertical, move.horizontal}) {
    switch (step.kind) {
      case Kind::kNone: break;
      case Kind::kPosition:
        out.PutCursorPosition(static_cast<unsigned>(move.x + 1), static_cast<unsigned>(move.y + 1));
        break;
      case Kind::kLineFeeds:
        for (unsigned i = 0; i < step.n; ++i) out.Put(kLineFeed);
        break;
      case Kind::kBackspaces:
        for (unsigned i = 0; i < step.n; ++i) out.Put(kBackspace);
        break;
      case Kind::kDown: out.PutCsi(step.n, 'B'); break;
      case Kind::kUp: out.PutCsi(step.n, 'A'); break;
      case Kind::kForward: out.PutCsi(step.n, 'C'); break;
      case Kind::kBack: out.PutCsi(step.n, 'D'); break;
      case Kind::kReturn:
        out.Put(kCarriageReturn);
        if (step.n != 0) out.PutCsi(step.n, 'C');
        break;
      case Kind::kRewrite:
        for (unsigned i = 0; i < step.n; ++i) out.PutCp437(CellChar(row[move.from_x + static_cast<int>(i)]));
        break;
    }
  }
}

}  // namespace term
