// What the input decoder makes of the terminal's bytes.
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
    SecondaryAttributesReply,  // CSI > id ; ... c: `flags` is the terminal's id
    FocusOut,                  // CSI O: the terminal's window lost the focus
    ModeReport,                // CSI ? mode ; state $ y: `flags` is the mode
  };
  Kind kind = Kind::Key;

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
  bool release = false;  // the button went up

  // Kind::KeyboardProtocolReply: the flags in force;
  // Kind::SecondaryAttributesReply: the first field.
  uint32_t flags = 0;
  // Kind::ModeReport: the mode's state (1 set, 2 reset, 3 and 4 for good).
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
