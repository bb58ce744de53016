// Cursor moves on a terminal: the cheapest way from where the cursor stands
// to a cell, planned once with its cost in bytes and then written as planned.
//
// The ways: an absolute position (CUP); or a vertical step (line feeds, CUD
// or CUU) with a horizontal one (a carriage return with CUF, CUF, backspaces
// or CUB, or on the same row the cells up to the target written again as
// they are). It relies on the terminal as the backend sets it up: a line
// feed moves down without a carriage return, and no scroll region is set
// (so no line feed to a row of the screen scrolls).
#pragma once

#include <stdint.h>

#include "console/cell_store.h"
#include "console/terminal/byte_buffer.h"

namespace term {

// A cursor coordinate or pen that is not known.
inline constexpr int kNotKnown = -1;

// Cells 00h and 20h both show as a blank, whose foreground cannot be seen.
inline constexpr bool ShowsBlank(uint8_t ch) { return ch == kBlank || ch == 0x00; }

// One step of a move and the count it repeats or passes to its sequence.
struct MoveStep {
  enum class Kind : uint8_t {
    kNone,
    kPosition,    // CUP to the target
    kLineFeeds,   // n line feeds
    kDown,        // CUD n
    kUp,          // CUU n
    kReturn,      // a carriage return, then CUF n when n > 0
    kRewrite,     // the n cells from the cursor written again
    kForward,     // CUF n
    kBackspaces,  // n backspaces
    kBack,        // CUB n
  };
  Kind kind = Kind::kNone;
  unsigned n = 0;
};

// A planned move: its steps in order, and the bytes they take.
struct CursorMove {
  int from_x = kNotKnown;  // 0-based; where a rewrite starts
  int x = 0;
  int y = 0;
  MoveStep vertical;
  MoveStep horizontal;
  int cost = 0;
};

// The cheapest move from (from_x, from_y) to (x, y), 0-based; either
// coordinate it starts from may be kNotKnown. row: the 80 cells row y is to
// show, of which those between the cursor and x already show as they are;
// pen: the attribute set now (below 0 for none). Cells that look the same
// written with the pen may be written again to move over them.
CursorMove PlanCursorMove(int from_x, int from_y, int x, int y, const uint16_t* row, int pen);

// Writes the move's bytes, exactly `move.cost` of them; row as planned.
void WriteCursorMove(const CursorMove& move, const uint16_t* row, ByteBuffer& out);

}  // namespace term
