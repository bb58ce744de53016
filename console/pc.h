// The PC as the program finds it: the colour text mode's size and refresh,
// and what DOS and the mouse driver leave behind. Numbers only, for the pure
// pieces as well as the backends.
#pragma once

#include <stdint.h>

inline constexpr int kScreenCols = 80;  // the colour text mode's 80x25 cells
inline constexpr int kScreenRows = 25;
inline constexpr int kRefreshHz = 70;                // the VGA 80x25 text mode's vertical refresh
inline constexpr uint8_t kMouseResetCol = 40;        // where the standard mouse driver's reset
inline constexpr uint8_t kMouseResetRow = 12;        // leaves the pointer: mid-screen
inline constexpr uint8_t kDosScreenAttr = 0x07;      // light grey on black, as a DOS session leaves it
inline constexpr uint16_t kDosCursorShape = 0x0607;  // the colour adapter's underline: start 6, end 7
