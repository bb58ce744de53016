// The rows of the viewer's screen, 1-based as the text device's cursor
// counts them: the header bar, the 23 body rows and the footer bar.
#pragma once

#include <stdint.h>

inline constexpr uint8_t kHeaderRow = 1;
inline constexpr uint8_t kFirstBodyRow = 2;
inline constexpr uint8_t kLastBodyRow = 24;
inline constexpr uint8_t kFooterRow = 25;
