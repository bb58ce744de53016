// The I/O ports the MS-DOS backend touches.
#pragma once

#include <stdint.h>

// The colour adapter's input status register; bit 3 is set during the
// vertical retrace.
inline constexpr uint16_t kInputStatusPort = 0x3DA;
inline constexpr uint8_t kVerticalRetraceBit = 0x08;

namespace ports {

inline uint8_t In(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

}  // namespace ports
