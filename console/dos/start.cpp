// The .COM program's start-up, and the few memory routines gcc may call.
//
// DOS loads the image at offset 100h of a memory block of its own, with CS,
// DS, ES and SS all holding the block's segment. The start-up puts the
// stack at the top of the program's memory, zeroes the uninitialised data,
// loads FS with the colour text memory and runs the main sequence, which
// ends the process through INT 21h function 4Ch. The heap of the line
// storage lies between the data and the stack (memory_layout.h).
#include <stddef.h>
#include <stdint.h>

#include "console/dos/memory_layout.h"

uint16_t g_stack_bottom;

// The linker script places .text.start first, at offset 100h. The code is
// assembled in gcc's 16-bit mode, so every mnemonic carries its size.
//
// The processor check comes first and keeps to the 8086's instructions
// (16-bit operands, short conditional jumps, no FS), as everything after it
// needs a 386: an 8086 or 80186 keeps bits 12 to 15 of FLAGS set, a 286 in
// real mode keeps them clear, and only a 386 or later lets a program change
// them. On an older processor one line goes to standard output and the
// program ends with exit code 1, before the screen, the keyboard vector or
// the program's data have been touched.
asm(R"(
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    cld
    pushfw
    popw %cx                          # FLAGS as found
    movw %cx, %ax
    andw $0x0FFF, %ax                 # bits 12 to 15 cleared
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je not_386                        # they stayed set: 8086 or 80186
    movw %cx, %ax
    orw $0xF000, %ax                  # bits 12 to 15 set
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %cx
    popfw                             # FLAGS back as found
    testw $0xF000, %ax
    jnz processor_ok                  # they could be set: 386 or later
not_386:
    pushw %cx
    popfw
    movw $not_386_text, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21

processor_ok:
    # The top of the program's memory: its whole segment, or the end of the
    # block DOS gave it (the segment at PSP:0002) when that is smaller. The
    # stack starts there, aligned to four bytes, with ESP's upper half clear
    # so that 32-bit addressing stays in the segment.
    movw 0x0002, %ax
    movw %cs, %bx
    subw %bx, %ax
    movw $0xFFFC, %dx
    cmpw $0x1000, %ax
    jae 1f
    shlw $4, %ax
    andw $0xFFFC, %ax
    movw %ax, %dx
1:  movzwl %dx, %esp
    cmpw $__least_memory_top, %dx
    jb too_small
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    subw $__stack_bytes, %dx
    movw %dx, g_stack_bottom
    movw $0xB800, %ax
    movw %ax, %fs
    calll QuillmorMain
    movw $0x4C00, %ax
    int $0x21

    # Not even the data and the stack fit: nothing has been touched, so the
    # out-of-memory message is written from here, naming the start-up as
    # the place, and the program ends with its error number.
too_small:
    movw $too_small_text, %si
    call put_text
    movw %cs, %bx
    movw $4, %cx
2:  rolw $4, %bx
    movb %bl, %dl
    andb $0x0F, %dl
    addb $0x30, %dl
    cmpb $0x39, %dl
    jbe 3f
    addb $7, %dl
3:  movb $0x06, %ah
    int $0x21
    loop 2b
    movw $too_small_tail, %si
    call put_text
    movw $0x4CCB, %ax
    int $0x21
put_text:
    lodsb
    testb %al, %al
    jz 4f
    movb %al, %dl
    movb $0x06, %ah
    int $0x21
    jmp put_text
4:  ret
    .section .rodata
not_386_text:   .ascii "Quillmor needs a 386 or later processor.\r\n$"
too_small_text: .asciz "Runtime error 203 at "
too_small_tail: .asciz ":0100.\r\n"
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
