// The text attributes the viewer draws with: background colour in the high
// nibble, foreground in the low nibble.
#pragma once

#include <stdint.h>

inline constexpr uint8_t kBodyAttr = 0x1F;       // bright white on blue
inline constexpr uint8_t kBarAttr = 0x70;        // black on light grey
inline constexpr uint8_t kHighlightAttr = 0x3F;  // bright white on cyan
inline constexpr uint8_t kPointerAttr = 0x4F;    // bright white on red
