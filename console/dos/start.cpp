// The .COM program's start-up, and the few memory routines gcc may call.
//
// DOS loads the image at offset 100h of a segment of its own, with CS, DS,
// ES and SS all holding that segment and SP near its top. The start-up
// zeroes the uninitialised data, puts the stack in the 2,048 bytes below
// the top DOS gave, loads FS with the colour text memory, resets the
// floating-point unit and runs the main sequence, which ends the process
// through INT 21h function 4Ch.
#include <stddef.h>
#include <stdint.h>

#include "console/dos/memory_layout.h"

uint16_t g_stack_top;

// The linker script places .text.start first, at offset 100h. The code is
// assembled in gcc's 16-bit mode, so every mnemonic carries its size.
asm(R"(
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    # The stack: from the top DOS handed over, aligned to four bytes, with
    # ESP's upper half cleared so that 32-bit addressing stays in segment.
    movzwl %sp, %esp
    andl $0xFFFC, %esp
    movw %sp, g_stack_top
    movw $0xB800, %ax
    movw %ax, %fs
    fninit
    calll _Z12QuillmorMainv
    movw $0x4C00, %ax
    int $0x21
    .text
)");

extern "C" {

void* memcpy(void* dest, const void* src, size_t n) {
  void* d = dest;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dest;
}

void* memmove(void* dest, const void* src, size_t n) {
  if (dest <= src) return memcpy(dest, src, n);
  // Backwards from the last byte, so that an overlap is read before it is
  // overwritten.
  void* d = static_cast<uint8_t*>(dest) + n - 1;
  const void* s = static_cast<const uint8_t*>(src) + n - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return dest;
}

void* memset(void* dest, int value, size_t n) {
  void* d = dest;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return dest;
}

}  // extern "C"
