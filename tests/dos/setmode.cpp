// SETMODE.COM: leaves the display in a text mode other than 80x25 colour,
// for the end-to-end tests of the reader's mode check. The first character
// of the command line picks it: "4" 40x25 colour text (mode 1), "5" 80x50
// colour text (mode 3 with the 8x8 font), "2" 80x25 with the colour burst
// off (mode 2, which the reader keeps).
#include <stdint.h>

#include "console/dos/bios.h"

asm(R"(
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    cld
    calll SetMode
    movw $0x4C00, %ax
    int $0x21
    .text
)");

namespace {

constexpr uint16_t kCommandTail = 0x81;  // in the program segment prefix

// INT 10h function 11h, subfunction 12h: the 8x8 font, 50 rows on a VGA.
void Load8x8Font() {
  uint16_t ax = 0x1112;
  asm volatile("int %[vector]" : "+a"(ax) : "b"(uint16_t{0}), [vector] "i"(bios::kVideoInt) : "cc", "memory");
}

}  // namespace

extern "C" void SetMode() {
  // Skips the blanks DOS leaves before the argument.
  const char* tail = reinterpret_cast<const char*>(kCommandTail);
  while (*tail == ' ') ++tail;
  if (*tail == '4') {
    bios::SetVideoMode(bios::kColourText40Mode);
  } else if (*tail == '5') {
    bios::SetVideoMode(bios::kColourText80Mode);
    Load8x8Font();
  } else if (*tail == '2') {
    bios::SetVideoMode(bios::kColourText80GreyMode);
  }
}
