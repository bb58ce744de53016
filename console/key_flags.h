// The seven key flags and the scan-code rules that keep them.
//
// Only the keyboard handler (an interrupt handler on MS-DOS, the backend's
// input step elsewhere) writes the flags, and only the navigation loop reads
// them. They are volatile so that every test fetches them from memory: the
// handler can change any of them between two tests.
#pragma once

#include <stdint.h>

struct KeyFlagSet {
  volatile uint8_t Esc;
  volatile uint8_t Up;
  volatile uint8_t Down;
  volatile uint8_t PageUp;
  volatile uint8_t PageDown;
  volatile uint8_t Home;
  volatile uint8_t End;
};

extern KeyFlagSet KeyFlags;

// Scan code set 1 make codes of the seven keys; a break code is its make
// code plus kBreakBit. The cursor block sends the same codes after E0h.
inline constexpr uint8_t kScanEsc = 0x01;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPageUp = 0x49;
inline constexpr uint8_t kScanPageDown = 0x51;
inline constexpr uint8_t kScanHome = 0x47;
inline constexpr uint8_t kScanEnd = 0x4F;
inline constexpr uint8_t kBreakBit = 0x80;

// Applies one scan code as the keyboard handler does: Esc's make code sets
// Esc for good, a movement key's make code sets its flag and its break code
// clears it; every other code changes nothing. At most one flag is stored;
// true when that store changed the flag's value. A C name, as the MS-DOS
// interrupt handler calls it from assembly.
extern "C" bool ApplyScanCode(uint8_t code);
