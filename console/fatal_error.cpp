/*
 * Reports a fatal error byte by byte through the platform's standard output, after the machine is
 * restored and before the process ends.
 */
#include "console/fatal_error.h"

#include "console/cursor_shape.h"
#include "console/decimal.h"
#include "console/platform/process.h"

namespace {

void WriteString(const char* s) {
  while (*s != '\0') WriteStandardOutput(static_cast<uint8_t>(*s++));
}

void WriteHex4(uint16_t value) {
  // Highest four bits first, leading zeros kept: 0x01AF gives 0, 1, 10, 15 and prints 01AF.
  for (int shift = 12; shift >= 0; shift -= 4) {
    const uint8_t digit = (value >> shift) & 0xF;
    WriteStandardOutput(static_cast<uint8_t>(digit < 10 ? '0' + digit : 'A' + digit - 10));
  }
}

}  // namespace

void EndWithRuntimeError(uint16_t code, CodeLocation where) {
  // Give back what StartUp took: the cursor shape, then (with everything
  // else the backend changed) the keyboard.
  RestoreCursorShape();
  RestoreMachine();
  WriteString("Runtime error ");
  char digits[kDecimalRoom];
  // The digits end at the buffer's end, so printing starts at the returned index.
  for (int i = LayOutDecimal(code, false, digits); i < kDecimalRoom; ++i) {
    WriteStandardOutput(static_cast<uint8_t>(digits[i]));
  }
  WriteString(" at ");
  WriteHex4(where.segment);
  WriteStandardOutput(':');
  WriteHex4(where.offset);
  WriteString(".\r\n");
  // The cast keeps the low byte; the defined codes, 101 to 205, fit.
  ExitProcess(static_cast<uint8_t>(code));
}
