// Text: the length-counted string that the text device writes and the
// document's lines are held as.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The most characters one text (and so one line of a document) holds: its
// length is one byte.
inline constexpr uint16_t kMaxTextLength = 255;

// A length-counted text of 0 to kMaxTextLength single-byte characters.
struct Text {
  const char* chars;
  uint8_t length;
};

// A Text over a string literal, without its terminating zero.
template <size_t N>
constexpr Text TextOf(const char (&literal)[N]) {
  static_assert(N - 1 <= kMaxTextLength, "a text holds at most 255 characters");
  return Text{literal, static_cast<uint8_t>(N - 1)};
}
