// The one decimal writer of the program: a number's digits laid out in a
// small buffer of their own, for each output to copy where it writes.
#pragma once

#include <stdint.h>

#include "console/text.h"

class Decimal {
 public:
  // The digits of magnitude, most significant first, "-" before them when
  // negative is set, no padding.
  explicit Decimal(uint32_t magnitude, bool negative = false) {
    do {
      chars_[--first_] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) chars_[--first_] = '-';
  }

  // A signed number, its magnitude taken as unsigned so that the most
  // negative number has one too.
  static Decimal Signed(int32_t number) {
    return Decimal(number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number),
                   number < 0);
  }

  // The digits (with the sign), valid while this Decimal lives.
  Text text() const { return Text{chars_ + first_, static_cast<uint8_t>(kRoom - first_)}; }

 private:
  static constexpr uint8_t kRoom = 11;  // a sign and the ten digits of 2^32 - 1
  char chars_[kRoom];
  uint8_t first_ = kRoom;
};
