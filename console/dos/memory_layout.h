// Where the .COM program's memory lies within its one segment.
//
//   100h            the image: code, constants, initialised data
//   __bss_start     zeroed data
//   __bss_end       the heap of the line storage, up to the stack
//   top - stack     the stack, of the size com.ld gives (__stack_bytes,
//                   the one place it is set)
//   top             FFFCh, or the end of the memory block DOS gave the
//                   program when that is less than 64 KB, aligned down to
//                   four bytes
#pragma once

#include <stdint.h>

// The end of the zeroed data, set by the linker script.
extern "C" uint8_t __bss_end[];

// The stack's lowest byte, where the heap ends, stored by the start-up.
extern uint16_t g_stack_bottom;
