// Code page 437, the PC's text-mode character set, as Unicode.
//
// The one table through which every cell becomes text on a hosted display,
// and through which the UTF-8 source becomes the program's bytes.
#pragma once

#include <stdint.h>

// The Unicode code point shown for each of the 256 bytes, the graphics of
// 00h to 1Fh and 7Fh included (00h and FFh show as blanks, as on the VGA).
extern const uint16_t kCp437ToUnicode[256];

// Writes the UTF-8 form of byte ch's character to out (room for 3 bytes)
// and returns how many bytes it took.
int Cp437ToUtf8(uint8_t ch, char* out);

// Decodes the UTF-8 character at p (before end) into *cp; returns its
// length in bytes, or 0 when it is malformed or cut short.
int DecodeUtf8(const uint8_t* p, const uint8_t* end, uint32_t* cp);

// The byte whose character is code point cp: 20h..FFh first, so that
// printable ASCII maps to itself and the blank to 20h, then the graphics of
// 01h..1Fh; -1 when code page 437 has no such character.
int UnicodeToCp437(uint32_t cp);
