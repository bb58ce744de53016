/* A .COM program: one segment, the image loaded at offset 100h right after
   the program segment prefix, entered at its first byte. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack's size, 2 KB: the start-up and the heap take it from here. */
__stack_bytes = 2048;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* The start-up runs no constructors: there must be none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run by the start-up")
  __image_end = .;

  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /* The least top of memory the program can start with: its data and its
     stack, which the start-up checks before it touches anything. */
  __least_memory_top = __bss_end + __stack_bytes;
  ASSERT(__least_memory_top <= 0x10000, "the data leaves no room for the stack")

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu*) }
}
