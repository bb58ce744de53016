// The presenter: brings a terminal up to date with the cell store.
//
// A pure class: it keeps a model of what the terminal shows and turns the
// difference between that model and the cells into bytes, with no I/O. Only
// cells that look different are sent, with the fewest attribute changes and
// the cheapest cursor moves; when the body rows (screen rows 2 to 24) have
// moved by whole lines, a scroll region moves them and only the uncovered
// rows are drawn. Every present is one synchronized update (mode 2026), so a
// terminal never shows half a frame.
//
// It relies on the terminal being in the state the backend sets up: auto-wrap
// off, no scroll region between presents, line feed without carriage return.
// It erases (EL, ED, ECH) in the current background colour, as nearly every
// current emulator does, unless told the terminal erases in its default
// colours (GNU screen as it comes): then it erases only in the default
// colours and writes every coloured cell, blanks included. It does not rely
// on the colour in which a scroll fills the rows it brings in, in which
// emulators differ.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/cell_store.h"
#include "console/terminal/byte_buffer.h"
#include "console/terminal/cursor_move.h"

namespace term {

// The most bytes one present appends, each piece at its dearest: the clear
// with its pen and the erases beyond 80x25, a body shift, for every row the
// erase of a row not known and of its tail (each with a cursor move and a
// pen), and every cell drawn with a cursor move of its own (never dearer
// than an absolute position, which the planner always weighs), a 24-bit pen
// for both colours and a three-byte character, all inside the synchronized
// update's two brackets.
namespace present_cost {
inline constexpr size_t kSync = 2 * (sizeof "\x1b[?2026h" - 1);
inline constexpr size_t kMove = sizeof "\x1b[25;80H" - 1;
inline constexpr size_t kPen = sizeof "\x1b[38;2;255;255;255;48;2;255;255;255m" - 1;
inline constexpr size_t kCharacter = 3;  // a code page 437 character in UTF-8
inline constexpr size_t kClear = kPen + (sizeof "\x1b[H\x1b[2J\x1b[0m" - 1) +
                                 kScreenRows * (sizeof "\x1b[25;81H\x1b[K" - 1) +
                                 (sizeof "\x1b[26H\x1b[J" - 1);
inline constexpr size_t kShift = sizeof "\x1b[0m\x1b[2;24r\x1b[22S\x1b[r" - 1;
inline constexpr size_t kRowErases = 2 * (kMove + kPen) + (sizeof "\x1b[K" - 1) + (sizeof "\x1b[80X" - 1);
inline constexpr size_t kCell = kMove + kPen + kCharacter;
}  // namespace present_cost
inline constexpr size_t kWorstPresentBytes = present_cost::kSync + present_cost::kClear +
                                             present_cost::kShift + kScreenRows * present_cost::kRowErases +
                                             kCellCount * present_cost::kCell;
static_assert(ByteBuffer::kCapacity >= kWorstPresentBytes, "the worst present fits the buffer whole");

class Presenter {
 public:
  // Appends to out the bytes that make the terminal show `cells` (80x25,
  // row by row) at its top left, kWorstPresentBytes at the most; appends
  // nothing when it already does.
  void Present(const uint16_t* cells, ByteBuffer& out);

  // Forgets what the terminal shows (after a resize, or when something else
  // wrote to it): the next present clears the terminal and draws every cell.
  void Invalidate() { valid_ = false; }

  // Colours as the VGA's exact palette in 24-bit SGR (on) or as the
  // terminal's sixteen ANSI colours (off, the start). Takes effect with the
  // next full repaint.
  void SetDirectColour(bool on) {
    direct_colour_ = on;
    valid_ = false;
  }

  // Whether the terminal erases in the current background colour (true, the
  // start) or in its default colours whatever the pen. Takes effect with
  // the next full repaint.
  void SetErasesInColour(bool on) {
    if (erases_in_colour_ != on) valid_ = false;
    erases_in_colour_ = on;
  }

  // The terminal's size in cells (0 when not known). With the size known,
  // the clear before a full repaint fills the screen with the cells' most
  // common colours and then erases what lies beyond 80x25 in the default
  // ones, so the repaint sends no blanks of that colour.
  void SetTerminalSize(int cols, int rows) {
    terminal_cols_ = cols;
    terminal_rows_ = rows;
  }

 private:
  // The model of one terminal cell: a PC cell, an erased blank in a
  // background colour (kDefaultBackground for the terminal's own), or
  // kNotShown for a cell whose colours are not known (rows only, whole).
  using Shown = uint32_t;
  static constexpr Shown kErased = 0x10000;
  static constexpr Shown kNotShown = 0x20000;
  static constexpr uint8_t kDefaultBackground = 16;
  // Looks beyond any PC cell's (16 bits): a blank's (with its background
  // in the low byte), and a cell's the model does not know.
  static constexpr uint32_t kBlankLook = 0x80000000u;
  static constexpr uint32_t kUnknownLook = 0x40000000u;
  static constexpr int kUnknown = kNotKnown;
  static constexpr int kPenDefault = -2;  // after SGR 0: no PC attribute

  // What a terminal shows of a cell, as one number: a blank shows only its
  // background, anything else its character and both colours. A cell of
  // the model and a PC cell look the same where their numbers are equal
  // (a cell the model does not know looks like no PC cell).
  static uint32_t Look(uint16_t cell);
  static uint32_t Look(Shown shown);
  bool Same(int index, uint16_t cell) const {
    return shown_[index] == cell || Look(shown_[index]) == Look(cell);
  }
  // A key made of the looks of the row's cells: the same for rows that
  // look the same (and rows with one key almost always do).
  static uint64_t RowKey(const uint16_t* cells, int row);
  uint64_t ShownRowKey(int row) const;
  void Clear(const uint16_t* cells, ByteBuffer& out);
  // How many lines the body rows' content has moved up (down when
  // negative) since the terminal showed it, when a scroll region moving
  // them saves enough rows of drawing to pay for its sequences; 0 otherwise.
  int ChooseBodyShift(const uint16_t* cells) const;
  // Scrolls the terminal's body rows by `shift` lines (as ChooseBodyShift
  // gives it, not 0) and moves the model's rows with them; the rows it
  // brings in are left for DrawRow.
  void ShiftBody(int shift, ByteBuffer& out);
  void DrawRow(const uint16_t* cells, int y, ByteBuffer& out);
  // Moves the cursor to cell (x, y) the cheapest way.
  void MoveTo(const uint16_t* cells, int x, int y, ByteBuffer& out);
  void SetPen(uint8_t attr, bool blank, ByteBuffer& out);
  // One SGR colour parameter (or the five of a 24-bit colour).
  void PutColour(bool background, uint8_t pc, ByteBuffer& out) const;

  Shown shown_[kCellCount] = {};
  bool valid_ = false;
  bool direct_colour_ = false;
  bool erases_in_colour_ = true;
  int terminal_cols_ = 0;
  int terminal_rows_ = 0;
  int pen_ = kUnknown;
  int cursor_x_ = kUnknown;  // 0-based; unknown after writing column 80
  int cursor_y_ = kUnknown;
};

}  // namespace term
