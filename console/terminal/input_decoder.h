// The input decoder: the terminal's bytes, with the time they were read,
// in; key and mouse events out. A pure class: no I/O, no clock of its own.
//
// It understands the legacy cursor and keypad encodings (CSI and SS3, the
// "~" keys, application keypad digits, modifier parameters), the keyboard
// protocol's CSI u reports with event types, SGR and X10 mouse reports, and
// the replies to the start-up queries (keyboard protocol, 24-bit colour
// capability, device attributes). Pasted text (bracketed paste), focus
// reports, other keys and any malformed or unknown sequence produce nothing
// and leave the decoder ready for the next sequence. Sequences may be split
// across any number of reads.
//
// Esc is never lost: an ESC followed by another ESC, or by a byte that no
// sequence or Alt-modified key can begin with, is the Esc key at once; an
// ESC that ends an unfinished paste, string (OSC, DCS, ...) or report and
// stands alone for the ESC wait is the Esc key; and a paste that never ends
// ends after kPasteLimit bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/terminal/input_event.h"

namespace term {

class InputDecoder {
 public:
  // A lone ESC byte is the Esc key once this long has passed with nothing
  // after it; within it, ESC starts a sequence.
  static constexpr uint64_t kLoneEscUs = 50000;
  // The longest paste ignored as one: its bytes past this are read as input.
  static constexpr uint32_t kPasteLimit = 65536;

  // paste_limit: the paste bound (tests make it small).
  explicit InputDecoder(uint32_t paste_limit = kPasteLimit) : paste_limit_(paste_limit) {}

  // Decodes the bytes read at time now_us (microseconds, any epoch).
  void Feed(const uint8_t* data, size_t size, uint64_t now_us, EventSink& sink);

  // Lets time pass without input: a pending lone ESC becomes Esc when its
  // time has come.
  void Advance(uint64_t now_us, EventSink& sink);

  // True while a lone ESC waits for its time (after nothing, or at the end
  // of an unfinished paste or string); Deadline() is that time.
  bool HasDeadline() const {
    return state_ == State::Escape || state_ == State::StringEscape ||
           (state_ == State::Paste && paste_match_ == 1);
  }
  uint64_t Deadline() const { return escape_at_us_ + kLoneEscUs; }

 private:
  enum class State : uint8_t { Ground, Escape, Csi, Ss3, String, StringEscape, Paste, X10Mouse };
  static constexpr int kMaxFields = 8;
  static constexpr int kMaxSubs = 4;
  static constexpr int32_t kNumberLimit = 1000000;

  void Byte(uint8_t b, uint64_t now_us, EventSink& sink);
  void StartEscape(uint64_t now_us);
  void StartSequence(State state);
  void Parameter(uint8_t b);
  void DispatchCsi(uint8_t final, EventSink& sink);
  void DispatchSs3(uint8_t final, EventSink& sink);
  void EmitKey(Key key, KeyAction action, EventSink& sink);
  // The lone ESC byte as the Esc key; the decoder is back on the ground.
  void LoneEsc(EventSink& sink);
  // One mouse report, X10 or SGR: the button code and 1-based cell as sent.
  enum class MouseForm : uint8_t { X10, SgrPress, SgrRelease };
  static void Mouse(MouseForm form, int32_t code, int32_t col, int32_t row, EventSink& sink);
  void EmitKittyKey(EventSink& sink);
  // The event type of a legacy-form report (field 1, second part).
  KeyAction ActionOf() const;
  int32_t Field(int field, int sub, int32_t missing) const;

  State state_ = State::Ground;
  uint64_t escape_at_us_ = 0;

  // The sequence being read: a private marker, fields of colon-separated
  // parts, and whether intermediate bytes made it one we do not know.
  uint8_t marker_ = 0;
  bool intermediates_ = false;
  bool overflow_ = false;
  int field_count_ = 0;
  int sub_index_ = 0;
  int32_t fields_[kMaxFields][kMaxSubs] = {};
  bool present_[kMaxFields][kMaxSubs] = {};

  // The start of a DCS string, kept to recognise the answer to the colour
  // capability request (DCS 1 + r name ... ST).
  static constexpr int kDcsKept = 32;
  bool in_dcs_ = false;
  int dcs_length_ = 0;
  uint8_t dcs_[kDcsKept] = {};
  void EndString(EventSink& sink);

  uint32_t paste_limit_;
  uint32_t paste_left_ = 0;  // bytes the paste may still take
  int paste_match_ = 0;      // how much of the paste's end marker has been seen (1: its ESC)
  uint8_t x10_[3] = {};
  int x10_count_ = 0;
};

}  // namespace term
