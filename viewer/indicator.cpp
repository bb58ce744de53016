#include "viewer/indicator.h"

#include "console/text_device.h"
#include "viewer/screen_rows.h"

namespace {

constexpr uint8_t kBeginningCol = 66;
constexpr uint8_t kEndCol = 73;
constexpr uint8_t kPastEndCol = 68;
constexpr uint8_t kPercentCol = 75;

constexpr uint64_t kMantissaLimit = uint64_t{1} << 53;  // a double holds 53 significant bits

// A positive double as mantissa / 2^shift.
struct Binary64 {
  uint64_t mantissa;
  int shift;
};

// The double nearest a / b, halves to even, for 0 < a, b <= 2^15: the
// quotient's bits by long division until 54 are known, the last of them and
// the remainder deciding the rounding.
Binary64 DoubleQuotient(uint32_t a, uint32_t b) {
  uint64_t q = a / b;
  uint32_t r = a % b;
  int shift = 0;
  while (q < kMantissaLimit) {
    r <<= 1;
    q <<= 1;
    if (r >= b) {
      r -= b;
      q |= 1;
    }
    ++shift;
  }
  const bool half_bit = (q & 1) != 0;
  q >>= 1;
  --shift;
  if (half_bit && (r != 0 || (q & 1) != 0)) ++q;
  return Binary64{q, shift};
}

// The double nearest x * 100, halves to even.
Binary64 DoubleTimes100(Binary64 x) {
  uint64_t p = x.mantissa * 100;  // below 2^60
  int shift = x.shift;
  int drop = 0;
  while ((p >> drop) >= kMantissaLimit) ++drop;
  if (drop > 0) {
    const uint64_t low = p & ((uint64_t{1} << drop) - 1);
    const uint64_t half = uint64_t{1} << (drop - 1);
    p >>= drop;
    shift -= drop;
    if (low > half || (low == half && (p & 1) != 0)) ++p;
  }
  return Binary64{p, shift};
}

// The indicator's rule in double precision, worked in whole numbers: a / b
// then times 100, each rounded to the nearest double, then truncated and
// one more when the fraction is at least a half. For 0 < a, b <= 2^15, where
// the product lies below 2^22 and so its shift is at least 31.
uint32_t DoublePercent(uint32_t a, uint32_t b) {
  const Binary64 product = DoubleTimes100(DoubleQuotient(a, b));
  return static_cast<uint32_t>(((product.mantissa >> (product.shift - 1)) + 1) >> 1);
}

}  // namespace

int32_t ComputePercent(int16_t pos, int16_t last_top) {
  // Magnitudes and the sign apart: a double's rounding, the truncation and
  // the half away from zero are all symmetric about zero.
  const uint32_t a = pos < 0 ? 0u - static_cast<uint32_t>(pos) : static_cast<uint32_t>(pos);
  const uint32_t b = last_top < 0 ? 0u - static_cast<uint32_t>(last_top) : static_cast<uint32_t>(last_top);
  const bool negative = (pos < 0) != (last_top < 0);
  // 100 a / b, rounded halves up, in whole numbers: (200 a + b) / 2b. The two
  // roundings of the double computation move the product by less than 2^-51
  // of itself (under 10^-9 for any product here), and a product that is not
  // a half lies at least 1/2b (over 10^-5) from one, so the two agree except
  // where 100 a / b is exactly a half; there the double's own rounding is
  // worked out.
  const uint32_t twice = 200 * a;
  uint32_t magnitude = (twice + b) / (2 * b);
  if (twice % b == 0 && (twice / b) % 2 == 1) magnitude = DoublePercent(a, b);
  return negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
}

void WriteIndicator(int32_t percent) {
  if (percent == 0) {
    MoveCursor(kBeginningCol, kFooterRow);
    WriteText(TextOf("The Beginnning"));
  } else if (percent == 100) {
    MoveCursor(kEndCol, kFooterRow);
    WriteText(TextOf("The End"));
  } else if (percent > 100) {
    MoveCursor(kPastEndCol, kFooterRow);
    WriteText(TextOf("Past The End"));
  } else {
    MoveCursor(kPercentCol, kFooterRow);
    WriteText(percent, TextOf("% "));
  }
  ClearToEol();
}
