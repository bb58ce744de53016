// What the input decoder makes of the terminal's bytes: timed events.
#pragma once

#include <stdint.h>

#include "console/key_flags.h"

namespace term {

// The keys are the seven of the key table (console/key_flags.h); every other
// key is dropped by the decoder.

// Legacy encodings know only presses (an autorepeat is another press); the
// keyboard protocol also reports repeats and releases.
enum class KeyAction : uint8_t { Press, Repeat, Release };

struct InputEvent {
  enum class Kind : uint8_t {
    Key,
    Mouse,
    KeyboardProtocolReply,     // CSI ? flags u: the terminal speaks the keyboard protocol
    DeviceAttributesReply,     // CSI ? ... c: the answer that ends every query
    DirectColourReply,         // DCS 1 + r ...: the terminal has 24-bit colour
    SecondaryAttributesReply,  // CSI > id ; ... c: the terminal says which it is
    FocusIn,                   // CSI I: the terminal's window has the focus again
    FocusOut,                  // CSI O: the terminal's window lost the focus
    ModeReport,                // CSI ? mode ; state $ y: the answer to a mode query
  };
  Kind kind = Kind::Key;

  // When the byte that completed the event arrived (microseconds of the
  // clock the decoder was fed with).
  uint64_t at_us = 0;

  // Kind::Key
  Key key = Key::Esc;
  KeyAction action = KeyAction::Press;
  // Esc sent as the ESC byte alone: a key whose release is never reported.
  bool bare_byte = false;

  // Kind::Mouse, as reported: 1-based column and row (not clamped), the
  // button (0 left, 1 middle, 2 right, 3 none), and what happened.
  int col = 0;
  int row = 0;
  uint8_t button = 0;
  bool motion = false;   // a move, with `button` held (3: none held)
  bool wheel = false;    // wheel or extra buttons: no button state at all
  int8_t notch = 0;      // the wheel turned a notch: -1 up (button 4), +1 down (button 5)
  bool release = false;  // the button went up

  // Kind::KeyboardProtocolReply: the protocol's flags in force.
  uint32_t protocol_flags = 0;
  // Kind::SecondaryAttributesReply: the first field, the terminal's id.
  uint32_t terminal_id = 0;
  // Kind::ModeReport: the mode asked for, and its state (1 set, 2 reset,
  // 3 and 4 the same for good, 0 not known).
  uint32_t mode = 0;
  int32_t mode_state = 0;
};

// Receives the decoder's events in order.
class EventSink {
 public:
  virtual void OnEvent(const InputEvent& event) = 0;

 protected:
  ~EventSink() = default;
};

}  // namespace term
