// A fixed-capacity byte buffer for the bytes of one present: no allocation
// while the reader runs. What is put in it is never dropped unnoticed: the
// presenter's worst present fits (presenter.h checks it), and a byte that
// found no room marks the buffer overflowed, which its sender refuses.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include "console/cp437.h"
#include "console/decimal.h"

namespace term {

class ByteBuffer {
 public:
  // Room for the worst present and then some (kWorstPresentBytes in
  // presenter.h: every cell with its own cursor move, a full 24-bit pen and
  // a three-byte character).
  static constexpr size_t kCapacity = 128 * 1024;

  void Clear() {
    size_ = 0;
    overflowed_ = false;
  }
  // Drops everything after the first `size` bytes.
  void Truncate(size_t size) {
    if (size < size_) size_ = size;
  }
  size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }
  // A byte put since the last Clear found no room: view() is not all of
  // what was put, and must not be sent.
  bool overflowed() const { return overflowed_; }

  void Put(char c) {
    if (size_ < kCapacity) {
      data_[size_++] = c;
    } else {
      overflowed_ = true;
    }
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
  bool overflowed_ = false;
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
