// Where the .COM program's memory lies within its one segment.
//
//   100h            the image: code, constants, initialised data
//   __bss_start     zeroed data
//   __bss_end       the heap of the line storage, up to the stack
//   top - 2048      the stack, 2,048 bytes
//   top             FFFCh, or the end of the memory block DOS gave the
//                   program when that is less than 64 KB, aligned down to
//                   four bytes
#pragma once

#include <stdint.h>

inline constexpr uint16_t kStackBytes = 2048;

// The end of the zeroed data, set by the linker script.
extern "C" uint8_t __bss_end[];

// The stack's top, stored by the start-up.
extern uint16_t g_stack_top;
