// The firmware and DOS services the MS-DOS backend calls, one inline routine
// each, so that every register a service takes or changes is named here.
//
// The program is a .COM image: CS, DS, ES and SS all hold the program's one
// segment, and the compiled code relies on DS and ES staying so. A service
// that answers in ES, or takes an address in DS, saves and restores that
// register around the call.
#pragma once

#include <stdint.h>

namespace bios {

// The software interrupts of the video BIOS, DOS and the mouse driver.
inline constexpr uint8_t kVideoInt = 0x10;
inline constexpr uint8_t kDosInt = 0x21;
inline constexpr uint8_t kMouseInt = 0x33;

// The video modes the programs set or keep: 40x25 and 80x25 colour text,
// and 80x25 with the colour burst off (which shows the same cells).
inline constexpr uint8_t kColourText40Mode = 0x01;
inline constexpr uint8_t kColourText80GreyMode = 0x02;
inline constexpr uint8_t kColourText80Mode = 0x03;

// A real-mode far address, as DOS hands out interrupt vectors.
struct FarAddress {
  uint16_t offset;
  uint16_t segment;
};

// INT 10h function 0Fh: the video mode (low byte), the columns (high byte)
// and the active display page.
struct VideoState {
  uint8_t mode;
  uint8_t columns;
  uint8_t page;
};
inline VideoState GetVideoState() {
  uint16_t ax = 0x0F00;
  uint16_t bx = 0;
  asm volatile("int %[vector]" : "+a"(ax), "+b"(bx) : [vector] "i"(kVideoInt) : "cc", "memory");
  return VideoState{static_cast<uint8_t>(ax), static_cast<uint8_t>(ax >> 8), static_cast<uint8_t>(bx >> 8)};
}

// INT 10h function 00h: sets a video mode (which clears the screen).
inline void SetVideoMode(uint8_t mode) {
  uint16_t ax = mode;
  asm volatile("int %[vector]" : "+a"(ax) : [vector] "i"(kVideoInt) : "cc", "memory");
}

// INT 10h function 03h on page 0: the cursor's 0-based column and row, and
// its shape (start scan line in the high byte, end in the low byte).
struct CursorState {
  uint8_t col;
  uint8_t row;
  uint16_t shape;
};
inline CursorState GetCursor() {
  uint16_t ax = 0x0300;
  uint16_t bx = 0;
  uint16_t cx;
  uint16_t dx;
  asm volatile("int %[vector]"
               : "+a"(ax), "+b"(bx), "=c"(cx), "=d"(dx)
               : [vector] "i"(kVideoInt)
               : "cc", "memory");
  return CursorState{static_cast<uint8_t>(dx), static_cast<uint8_t>(dx >> 8), cx};
}

// INT 10h function 02h: puts page 0's cursor on the 0-based cell.
inline void SetCursorPosition(uint8_t col, uint8_t row) {
  uint16_t ax = 0x0200;
  asm volatile("int %[vector]"
               : "+a"(ax)
               : "b"(uint16_t{0}), "d"(static_cast<uint16_t>(row << 8 | col)), [vector] "i"(kVideoInt)
               : "cc", "memory");
}

// INT 10h function 01h: the cursor's start and end scan lines.
inline void SetCursorType(uint8_t start, uint8_t end) {
  uint16_t ax = 0x0100;
  asm volatile("int %[vector]"
               : "+a"(ax)
               : "c"(static_cast<uint16_t>(start << 8 | end)), [vector] "i"(kVideoInt)
               : "cc", "memory");
}

// INT 21h function 35h: the handler of interrupt number.
inline FarAddress GetVector(uint8_t number) {
  uint16_t ax = static_cast<uint16_t>(0x3500 | number);
  uint16_t bx;
  uint16_t es;
  asm volatile(
      "pushw %%es\n\t"
      "int %[vector]\n\t"
      "movw %%es, %1\n\t"
      "popw %%es"
      : "+a"(ax), "=r"(es), "=b"(bx)
      : [vector] "i"(kDosInt)
      : "cc", "memory");
  return FarAddress{bx, es};
}

// INT 21h function 25h: makes handler the handler of interrupt number.
inline void SetVector(uint8_t number, FarAddress handler) {
  uint16_t ax = static_cast<uint16_t>(0x2500 | number);
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w2, %%ds\n\t"
      "int %[vector]\n\t"
      "popw %%ds"
      : "+a"(ax)
      : "d"(handler.offset), "b"(handler.segment), [vector] "i"(kDosInt)
      : "cc", "memory");
}

// INT 21h function 06h: one character to standard output (not FFh, which
// would mean a read).
inline void DirectOutput(uint8_t ch) {
  uint16_t ax = 0x0600;
  asm volatile("int %[vector]" : "+a"(ax) : "d"(uint16_t{ch}), [vector] "i"(kDosInt) : "cc", "memory");
}

// INT 21h function 4Ch: ends the process with the exit code.
[[noreturn]] inline void Terminate(uint8_t code) {
  asm volatile("int %[vector]"
               :
               : "a"(static_cast<uint16_t>(0x4C00 | code)), [vector] "i"(kDosInt)
               : "memory");
  __builtin_unreachable();
}

// INT 33h function 00h: the mouse driver's reset; the answer is non-zero
// when a driver is installed.
inline uint16_t MouseDriverReset() {
  uint16_t ax = 0x0000;
  uint16_t bx;
  asm volatile("int %[vector]" : "+a"(ax), "=b"(bx) : [vector] "i"(kMouseInt) : "cc", "memory");
  return ax;
}

// INT 33h function 03h: the buttons (bit 0 left, bit 1 right) and the
// pointer in eighths of a cell.
struct MouseState {
  uint16_t buttons;
  uint16_t x;
  uint16_t y;
};
inline MouseState MouseQuery() {
  uint16_t ax = 0x0003;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  asm volatile("int %[vector]"
               : "+a"(ax), "=b"(bx), "=c"(cx), "=d"(dx)
               : [vector] "i"(kMouseInt)
               : "cc", "memory");
  return MouseState{bx, cx, dx};
}

// The program's segment (CS, which in a .COM program is also DS).
inline uint16_t CodeSegment() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// A byte of another segment, read through GS (which nothing else uses).
inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile(
      "movw %w1, %%gs\n\t"
      "movb %%gs:(%k2), %0"
      : "=q"(value)
      : "r"(segment), "r"(uint32_t{offset})
      : "memory");
  return value;
}

// The BIOS data area's segment and its timer tick counter, which the timer
// interrupt counts up 18.2 times a second.
inline constexpr uint16_t kBiosDataSegment = 0x0040;
inline constexpr uint16_t kTickCounterOffset = 0x006C;

// The low 16 bits of the BIOS timer tick counter.
inline uint16_t TickCount() {
  return static_cast<uint16_t>(PeekByte(kBiosDataSegment, kTickCounterOffset) |
                               PeekByte(kBiosDataSegment, kTickCounterOffset + 1) << 8);
}

}  // namespace bios
