// The PC's sixteen text colours as the terminal's sixteen ANSI colours.
//
// The PC numbers its colours blue-green-red (bit 0 blue, bit 1 green, bit 2
// red); ANSI numbers them red-green-blue. So PC blue 1 is ANSI 4 and PC brown
// 6 is ANSI yellow 3. Bright colours (PC 8..15) use the aixterm codes 90-97
// and 100-107, never bold: bold would change the glyph in many terminals.
#pragma once

#include <stdint.h>

namespace term {

// ANSI colour index 0..7 for PC colour 0..7.
inline constexpr uint8_t kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR parameter that sets PC colour `pc` (0..15) as the foreground.
inline constexpr int ForegroundCode(uint8_t pc) { return (pc & 8 ? 90 : 30) + kPcToAnsi[pc & 7]; }

// The SGR parameter that sets PC colour `pc` (0..15) as the background. The
// attribute's bit 7 is taken as the bright background (the VGA's blink bit
// with blinking switched off), since a terminal has no blinking cells.
inline constexpr int BackgroundCode(uint8_t pc) { return (pc & 8 ? 100 : 40) + kPcToAnsi[pc & 7]; }

}  // namespace term
