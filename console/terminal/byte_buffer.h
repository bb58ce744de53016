// A fixed-capacity byte buffer for the bytes of one present: no allocation
// while the reader runs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include "console/cp437.h"
#include "console/decimal.h"

namespace term {

class ByteBuffer {
 public:
  // Room for the worst frame: every cell in its own colours, each with a
  // full SGR and a three-byte character, plus a cursor move per row.
  static constexpr size_t kCapacity = 64 * 1024;

  void Clear() { size_ = 0; }
  // Drops everything after the first `size` bytes.
  void Truncate(size_t size) {
    if (size < size_) size_ = size;
  }
  size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }

  void Put(char c) {
    if (size_ < kCapacity) data_[size_++] = c;
  }
  void Put(std::string_view s) {
    for (char c : s) Put(c);
  }
  // Writes code page 437 byte ch as its character in UTF-8.
  void PutCp437(uint8_t ch) {
    char utf8[3];
    const int n = Cp437ToUtf8(ch, utf8);
    for (int i = 0; i < n; ++i) Put(utf8[i]);
  }
  // Moves the cursor to 1-based (col, row): CSI row ; col H, each number
  // left out where it is 1, as the terminal takes 1 for a missing number.
  void PutCursorPosition(unsigned col, unsigned row) {
    Put("\x1b[");
    if (row != 1 || col != 1) PutNumber(row);
    if (col != 1) {
      Put(';');
      PutNumber(col);
    }
    Put('H');
  }
  // A control sequence with one number: "\e[" n final, the number left
  // out when it is 1 (the terminal takes 1 for a missing one).
  void PutCsi(unsigned n, char final) {
    Put("\x1b[");
    if (n != 1) PutNumber(n);
    Put(final);
  }
  // Writes n in decimal without padding.
  void PutNumber(unsigned n) {
    char digits[kDecimalRoom];
    for (int i = LayOutDecimal(n, false, digits); i < kDecimalRoom; ++i) Put(digits[i]);
  }

 private:
  char data_[kCapacity];
  size_t size_ = 0;
};

// Decimal digits of n.
inline int DigitCount(unsigned n) {
  int count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

// The bytes of PutCsi(n, final).
inline int CsiCost(unsigned n) { return 3 + (n == 1 ? 0 : DigitCount(n)); }

}  // namespace term
