// The input tracker: turns decoded key and mouse events into the key flags
// and the mouse driver's answers, with the timing rules a terminal needs.
// A pure class: events and times in, flags and readings out.
//
// Keys. With the keyboard protocol (exact keys) a press or repeat sets its
// flag and its release clears it, as the keyboard's make and break codes do.
// A legacy terminal sends only presses (autorepeat is more presses), so each
// press makes exactly one pass see its flag: the first query of a pass takes
// one queued press in and sets its flag, and the first query of the next
// pass clears it. A press that no pass takes in within kStaleUs of its
// arrival (it came during a glide or the pause, when no pass tests the
// flags) is dropped, as a press that begins and ends there does nothing on
// the PC. But once the autorepeat shows that Up, Down, PgUp or PgDn is held
// (hold_inference.h), its flag is set for every pass until the repeats stop,
// as a held key's is on the PC; its repeats are no steps of their own. Esc
// latches whenever it comes.
//
// Mouse. The pointer is the last reported cell, 0-based and clamped to the
// screen; column 40 and row 12 before any report. The buttons follow press
// and release; a press outside the 80x25 page (in a larger terminal) does
// nothing. A press and its release that arrive in one read while a pass
// is testing still make one pass see the button down (and likewise a key
// press and its release with exact keys). So does such a pair read during a
// single frame's wait, which is far shorter than any real click; but one
// read in a wait that another wait follows before any pass (a glide) or in
// the pause counts only by the state it leaves, as a click made entirely
// inside a glide does nothing on the PC.
//
// While the page is hidden (the terminal is too small to show it) no key but
// Esc and no button acts. When the terminal's window loses the focus, every
// key and button is let go: their releases happen elsewhere and never come.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/key_flags.h"
#include "console/pc.h"
#include "console/terminal/hold_inference.h"
#include "console/terminal/input_event.h"

namespace term {

class InputTracker : public EventSink {
 public:
  static constexpr uint64_t kStaleUs = 100000;

  // Where the flags are set: the keyboard handler's own intake, as every
  // build feeds it, unless a test puts another in.
  using ScanCodeIntake = bool (*)(uint8_t code);
  explicit InputTracker(ScanCodeIntake intake = ApplyScanCode) : intake_(intake) {}

  // The terminal reports releases (the keyboard protocol is on, with
  // release reporting among the flags in force after the push: see
  // query_answers.h); tests set it directly.
  void SetExactKeys(bool exact) { exact_keys_ = exact; }

  // The page is hidden (true) or shown again. Hiding it lets go of every
  // movement key and button, and drops presses not yet taken in.
  void SetPageHidden(bool hidden);

  // Lets go of every movement key and button held, and drops presses not
  // yet taken in: the page hidden, or the window's focus lost.
  void ReleaseAll();

  // Key events change the flags only while the keyboard is taken over.
  void SetKeyboardInstalled(bool installed) { keyboard_installed_ = installed; }

  // Whether input read from now on comes while a pass is testing (at the
  // start of a pass, within it, or while the reader waits for input), as
  // opposed to a frame's wait or the pause. Closing it starts a wait.
  void SetPassWindow(bool open);

  // Marks the start of one read's events, taken in at now_us.
  void BeginRead(uint64_t now_us);

  // Takes in a key, mouse or focus event; answers to queries are not the
  // tracker's (query_answers.h) and change nothing here.
  void OnEvent(const InputEvent& event) override;

  // The first query of a pass, at now_us: the previous pass's one-shot
  // flags are cleared and the next queued legacy press is taken in.
  void PassStart(uint64_t now_us);

  // True when the next pass has something to see that no further input
  // will bring: a queued press or a press held back for one pass.
  bool HasWork() const;

  // When a held key read from the autorepeat is let go unless another
  // repeat comes (a pass then clears its flag); 0 when none is held.
  uint64_t Deadline() const { return hold_.LetGoAt(); }

  uint8_t Col() const { return col_; }
  uint8_t Row() const { return row_; }
  bool Left() const { return left_down_ || (visible_latch_ & kLeftBit) != 0; }
  bool Right() const { return right_down_ || (visible_latch_ & kRightBit) != 0; }

  // With exact keys: Esc has been reported pressed by the protocol and not
  // yet released (an Esc sent as the bare ESC byte has no release).
  bool esc_held() const { return esc_held_; }

 private:
  static constexpr uint8_t kLeftBit = 1;
  static constexpr uint8_t kRightBit = 2;
  static constexpr int kQueueSize = 32;

  struct QueuedPress {
    Key key;
    uint64_t at_us;
  };

  // A key's flag set (its make code) or cleared (its break code).
  void SetFlag(Key key, bool down) { intake_(down ? MakeCode(key) : BreakCode(key)); }
  // The movement keys' flags whose bits are in `bits` cleared.
  void ClearFlags(uint8_t bits);
  static uint8_t BitOf(Key key) { return static_cast<uint8_t>(1u << static_cast<int>(key)); }
  void KeyEvent(const InputEvent& event);
  void MouseEvent(const InputEvent& event);
  // Queued presses of the keys whose bits are in `bits` taken out.
  void DropQueued(uint8_t bits);

  ScanCodeIntake intake_;
  bool exact_keys_ = false;
  bool keyboard_installed_ = false;
  bool page_hidden_ = false;
  bool pass_window_ = false;
  uint64_t read_at_us_ = 0;

  QueuedPress queue_[kQueueSize] = {};
  int queue_head_ = 0;
  int queue_count_ = 0;

  // Key flags by bit (1 << Key): set this read, to clear at the next
  // pass start, and released in the read of their press (held one pass).
  uint8_t pressed_this_read_ = 0;
  uint8_t clear_at_pass_ = 0;
  uint8_t held_release_ = 0;
  // Legacy keys held by their autorepeat, and the flag set for the last pass.
  HoldInference hold_;
  uint8_t inferred_held_ = 0;

  uint8_t col_ = kMouseResetCol;
  uint8_t row_ = kMouseResetRow;
  bool left_down_ = false;
  bool right_down_ = false;
  uint8_t buttons_pressed_this_read_ = 0;
  uint8_t pending_latch_ = 0;  // shown to the next pass
  // Taps (press and release in one read) read during a wait: shown to the
  // next pass unless another wait starts first. Buttons, and key bits.
  uint8_t tentative_latch_ = 0;
  uint8_t tentative_release_ = 0;
  uint8_t visible_latch_ = 0;  // shown to this pass

  bool esc_held_ = false;
};

}  // namespace term
