// The PC keyboard's scan codes (set 1, as the keyboard controller delivers
// them at port 60h) for the keys a desktop reports.
//
// Pure: a table from SDL's scancodes, which name physical keys whatever the
// layout, Num Lock or Shift. Keys of the separate cursor block and the other
// enhanced-keyboard keys send E0h before their code, as the PC keyboard does.
#pragma once

#include <SDL_scancode.h>
#include <stdint.h>

namespace window {

struct ScanBytes {
  uint8_t count = 0;
  uint8_t bytes[6] = {};
};

// The bytes the PC keyboard sends when the key goes down (and again for
// each repeat); none for a key the PC keyboard does not have.
ScanBytes MakeBytes(SDL_Scancode key);

// The bytes it sends when the key comes up: each code with bit 7 set.
// None for the Pause key, which sends nothing on release.
ScanBytes BreakBytes(SDL_Scancode key);

}  // namespace window
