// The platform's storage for the lines.
#pragma once

#include <stdint.h>

// Storage for the lines: nullptr when none can be had. A C name, so that a
// test program can put its own in place with the linker's --wrap.
extern "C" void* AllocateStorage(uint16_t size);
void ReleaseStorage(void* block);
