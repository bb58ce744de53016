// RUNWITH.COM: runs QUILLMOR.COM on a machine changed for one end-to-end
// test, puts the machine back afterwards, and writes "EXIT " and the
// reader's exit code in three digits.
//
// The first letter of the command line picks the change:
//   M  too little memory: every free block larger than kLeaveParagraphs is
//      taken but for that much, so DOS loads the reader into 24 KB;
//   N  no mouse driver, its vector null (0000:0000);
//   I  no mouse driver, its vector on an IRET, as DOS leaves unused ones;
//   Z  a mouse driver whose reset answers that none is installed, and whose
//      position query would answer both buttons down at cell (0, 0).
asm(R"(
    .set kKeepParagraphs, 0x80        # 2 KB: this image and its stack
    .set kLeaveParagraphs, 0x600      # 24 KB for the reader
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    cld
    movw $0x07FC, %sp                 # the stack inside the kept 2 KB
    movw $0x4A00, %ax                 # resize this program's block (ES = PSP)
    movw $kKeepParagraphs, %bx
    int $0x21
    movw $0x81, %si                   # the command line, after its blanks
1:  lodsb
    cmpb $0x20, %al
    je 1b
    movb %al, option

    cmpb $0x4D, %al                   # M
    jne 3f
fill:
    movw $0x4800, %ax                 # ask for everything: fails, BX = largest
    movw $0xFFFF, %bx
    int $0x21
    cmpw $kLeaveParagraphs, %bx
    jbe 3f
    subw $kLeaveParagraphs, %bx
    movw $0x4800, %ax
    int $0x21
    jnc fill

3:  movw $0x3533, %ax                 # the mouse vector as it was
    int $0x21
    movw %bx, old_mouse_offset
    movw %es, old_mouse_segment
    movw %cs, %ax
    movw %ax, %es
    movb option, %al
    xorw %dx, %dx                     # N: 0000:0000
    xorw %cx, %cx
    cmpb $0x4E, %al
    je set_mouse
    movw $iret_only, %dx              # I: an IRET in this program
    movw %cs, %cx
    cmpb $0x49, %al
    je set_mouse
    movw $no_driver, %dx              # Z: the answering stub
    cmpb $0x5A, %al
    jne run
set_mouse:
    movb $1, mouse_changed
    pushw %ds
    movw %cx, %ds
    movw $0x2533, %ax
    int $0x21
    popw %ds

run:
    movw %cs, %ax
    movw %ax, tail_segment
    movw %ax, fcb1_segment
    movw %ax, fcb2_segment
    movw %sp, saved_sp
    movw $0x4B00, %ax                 # load and run, DS:DX the name, ES:BX the block
    movw $program_name, %dx
    movw $exec_block, %bx
    int $0x21
    # DOS may have left only CS:IP as they were.
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movw saved_sp, %sp

    cmpb $0, mouse_changed
    je 4f
    pushw %ds
    movw old_mouse_offset, %dx
    movw old_mouse_segment, %ax
    movw %ax, %ds
    movw $0x2533, %ax
    int $0x21
    popw %ds

4:  movw $0x4D00, %ax                 # the child's exit code in AL
    int $0x21
    movb %al, %bl
    movw $exit_text, %si
5:  lodsb
    testb %al, %al
    jz 6f
    movb %al, %dl
    movb $0x02, %ah
    int $0x21
    jmp 5b
6:  movb %bl, %al                     # three decimal digits
    xorb %ah, %ah
    movb $100, %cl
    divb %cl
    movb %ah, %bh                     # what is left below 100
    addb $0x30, %al
    movb %al, %dl
    movb $0x02, %ah
    int $0x21
    movb %bh, %al
    xorb %ah, %ah
    movb $10, %cl
    divb %cl
    movb %ah, %bh
    addb $0x30, %al
    movb %al, %dl
    movb $0x02, %ah
    int $0x21
    movb %bh, %dl
    addb $0x30, %dl
    movb $0x02, %ah
    int $0x21
    movw $0x4C00, %ax
    int $0x21

iret_only:
    iretw
no_driver:
    xorw %ax, %ax                     # reset: no driver installed
    movw $3, %bx                      # query: both buttons down at (0, 0)
    xorw %cx, %cx
    xorw %dx, %dx
    iretw

program_name: .asciz "QUILLMOR.COM"
exit_text:    .asciz "EXIT "
empty_tail:   .byte 0, 0x0D
option:       .byte 0
mouse_changed: .byte 0
    .balign 2
saved_sp:     .word 0
old_mouse_offset:  .word 0
old_mouse_segment: .word 0
exec_block:
    .word 0                           # a copy of this program's environment
    .word empty_tail
tail_segment: .word 0
    .word 0x5C                        # the PSP's file control blocks
fcb1_segment: .word 0
    .word 0x6C
fcb2_segment: .word 0
    .text
)");
