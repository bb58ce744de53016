// The input tracker: turns timed key and mouse events into the key flags
// and the mouse driver's answers, with the timing rules a terminal needs.
// A pure class: events with their times, and the loop's passes and waits,
// in; flags and readings out. What it decides depends on the events and
// their times, never on how they were grouped into reads.
//
// Two latches (tap_latch.h), one for the movement keys and one for the
// buttons, give each pass what is held down and, one pass each, the taps
// that came since. With the keyboard protocol (exact keys) a key is down
// from its press or repeat to its release, as the keyboard's make and
// break codes say; a press and release that no pass saw between them is a
// tap. A legacy terminal sends only presses (autorepeat is more presses),
// so each press is a tap, unless the autorepeat shows that Up, Down, PgUp
// or PgDn is held (hold_inference.h): then its flag is set for every pass
// until the repeats stop, as a held key's is on the PC, and its repeats
// are no taps of their own. Esc latches whenever it comes.
//
// Mouse. The pointer is the last reported cell, 0-based and clamped to the
// screen; column 40 and row 12 before any report. The buttons are down
// from press to release, a click no pass saw is a tap; a press outside
// the 80x25 page (in a larger terminal) does nothing. A pass shown a tap
// sees the pointer where that button went down, as the PC's pass reads
// the cell with the buttons, however the reports were grouped and
// whether or not a move there came first; from the next wait on (the
// frames that follow) it is where the reports left it.
//
// Events are taken in the order they came. While the page is hidden (the
// terminal is too small to show it) no key but Esc and no button acts, and
// hiding it drops every tap. When the terminal's window loses the focus,
// every key and button held is let go, since their releases happen
// elsewhere and never come: what was pressed before the focus went still
// counts, once, and a hold read from the autorepeat is taken up again
// when the repeats go on.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/key_flags.h"
#include "console/mouse_state.h"
#include "console/pc.h"
#include "console/terminal/hold_inference.h"
#include "console/terminal/input_event.h"
#include "console/terminal/item_set.h"
#include "console/terminal/tap_latch.h"

namespace term {

class InputTracker : public EventSink {
 public:
  // Where the flags are set: the keyboard handler's own intake, as every
  // build feeds it, unless a test puts another in.
  using ScanCodeIntake = bool (*)(uint8_t code);
  explicit InputTracker(ScanCodeIntake intake = ApplyScanCode) : intake_(intake) {}

  // The terminal reports releases (the keyboard protocol is on, with
  // release reporting among the flags in force after the push: see
  // query_answers.h); tests set it directly.
  void SetExactKeys(bool exact) { exact_keys_ = exact; }

  // The page is hidden (true) or shown again. Hiding it lets go of every
  // movement key and button, and drops every tap not yet seen.
  void SetPageHidden(bool hidden);

  // Key events change the flags only while the keyboard is taken over.
  void SetKeyboardInstalled(bool installed) { keyboard_installed_ = installed; }

  // A frame's wait or the pause begins: no pass tests the flags until the
  // next PassStart.
  void WaitStarts();

  // Takes in a key, mouse or focus event; answers to queries are not the
  // tracker's (query_answers.h) and change nothing here.
  void OnEvent(const InputEvent& event) override;

  // A pass starts at now_us: the flags become what it sees, the keys held
  // and the next tap of each latch.
  void PassStart(uint64_t now_us);

  // True when the next pass has something to see that no further input
  // will bring: a tap queued, or one shown that it must take away again.
  bool HasWork() const { return keys_.HasWork() || buttons_.HasWork(); }

  // When a held key read from the autorepeat is let go unless another
  // repeat comes (a pass then clears its flag); 0 when none is held.
  uint64_t Deadline() const { return hold_.LetGoAt(); }

  uint8_t Col() const { return Pointer().col; }
  uint8_t Row() const { return Pointer().row; }
  bool Left() const { return buttons_.Visible().Has(Button::Left); }
  bool Right() const { return buttons_.Visible().Has(Button::Right); }
  // Takes one of the wheel's notches turned over the page, as MouseWheel.
  int8_t TakeWheel() { return TakeWheelNotch(wheel_); }

  // With exact keys: Esc has been reported pressed by the protocol and not
  // yet released (an Esc sent as the bare ESC byte has no release).
  bool esc_held() const { return esc_held_; }

  // Why the last pass start saw what it saw: the keys and buttons down,
  // the tap it was given, and the key held by its autorepeat.
  struct PassView {
    KeySet keys_down, key_tap, held_by_repeats;
    ButtonSet buttons_down, button_tap;
  };
  PassView View() const {
    return {keys_.down(), keys_.served(), inferred_held_, buttons_.down(), buttons_.served()};
  }

 private:
  int8_t wheel_ = 0;  // the wheel's notches not yet taken (console/mouse_state.h)
  // A 0-based cell of the screen.
  struct Cell {
    uint8_t col, row;
  };
  Cell Pointer() const { return tap_shown_ ? buttons_.served_mark() : pointer_; }

  void KeyEvent(const InputEvent& event);
  void MouseEvent(const InputEvent& event);
  // The window's focus went at at_us.
  void FocusLost(uint64_t at_us);
  // Brings the movement keys' flags to what a pass sees now, through the
  // intake's make and break codes, each only when it changes.
  void SyncFlags();

  ScanCodeIntake intake_;
  bool exact_keys_ = false;
  bool keyboard_installed_ = false;
  bool page_hidden_ = false;

  TapLatch<Key> keys_;
  TapLatch<Button, Cell> buttons_;  // each press marked with its cell
  // Legacy keys held by their autorepeat, and those the last pass saw so.
  HoldInference hold_;
  KeySet inferred_held_;
  KeySet flags_set_;  // the movement keys' flags as last set

  Cell pointer_ = {kMouseResetCol, kMouseResetRow};
  // The pass under way was shown a button's tap, and no wait has begun.
  bool tap_shown_ = false;
  bool esc_held_ = false;
};

}  // namespace term
