// The 16 colours of the VGA's default text-mode palette, as 0xRRGGBB: the
// window draws with them, and a terminal with 24-bit colour is given them.
//
// The DAC holds six bits per primary; the BIOS loads 00h, 2Ah, 15h and 3Fh,
// which scale to 00, AA, 55 and FF. Colour 6 is brown, not dark yellow: its
// green is 55, not AA.
#pragma once

#include <stdint.h>

inline constexpr uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
