// The one decimal writer of the program: a number's digits laid out at the
// end of a small buffer of the caller's, for each output to copy from.
#pragma once

#include <stdint.h>

// Room for a sign and the ten digits of 2^32 - 1.
inline constexpr int kDecimalRoom = 11;

// Lays out the digits of magnitude, "-" before them when negative is set,
// no padding, so that they end at room[kDecimalRoom - 1]; returns the index
// of the first character.
inline int LayOutDecimal(uint32_t magnitude, bool negative, char (&room)[kDecimalRoom]) {
  int first = kDecimalRoom;
  do {
    room[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) room[--first] = '-';
  return first;
}

// The same for a signed number, its magnitude taken as unsigned so that the
// most negative number has one too.
inline int LayOutDecimal(int32_t number, char (&room)[kDecimalRoom]) {
  return LayOutDecimal(number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number),
                       number < 0, room);
}
