// The terminal's modes as the reader found them: the DEC private modes it
// changes are asked for with DECRQM (CSI ? mode $ p) before it changes
// them, and where the terminal answers (CSI ? mode ; state $ y), each mode
// is given back at exit as it was found rather than at its default. One more
// mode is asked for, to be changed only where the terminal says it has it
// set: xterm's 1035, under which a keypad with Num Lock on sends digits
// whatever the keypad mode.
#pragma once

#include <stdint.h>

#include <string_view>

#include "console/terminal/byte_buffer.h"

namespace term {

class FoundModes {
 public:
  // The queries, one for each mode the reader changes.
  static constexpr std::string_view kQueries =
      "\x1b[?25$p\x1b[?7$p\x1b[?1000$p\x1b[?1002$p\x1b[?1003$p\x1b[?1006$p\x1b[?2004$p\x1b[?1004$p"
      "\x1b[?1035$p";
  // xterm's mode that lets Num Lock make the keypad send digits even in
  // application keypad mode; reset, the keypad sends its application
  // forms whatever the lock's state.
  static constexpr int32_t kNumLockDigitsMode = 1035;

  // One answer: the mode and its state (1 set, 2 reset, 3 and 4 the same
  // for good, 0 not known). Answers for other modes are ignored.
  void Note(int32_t mode, int32_t state);

  // Appends what gives back each answered mode whose state differs from the
  // one the undo at exit leaves (the cursor shown, auto-wrap on, every
  // other mode here off).
  void AppendRestore(ByteBuffer& out) const;

  // The terminal said it has kNumLockDigitsMode, and set (not for good):
  // resetting it makes its keypad act with Num Lock on too.
  bool num_lock_digits_set() const { return num_lock_digits_ == 1; }

 private:
  struct Entry {
    int32_t mode;
    bool undo_sets;  // the undo at exit sets the mode (true) or resets it
  };
  static constexpr Entry kModes[] = {{25, true},    {7, true},     {1000, false}, {1002, false},
                                     {1003, false}, {1006, false}, {2004, false}, {1004, false}};
  static constexpr int kModeCount = sizeof kModes / sizeof kModes[0];
  uint8_t state_[kModeCount] = {};  // as answered; 0 not answered
  uint8_t num_lock_digits_ = 0;     // kNumLockDigitsMode as answered
};

}  // namespace term
