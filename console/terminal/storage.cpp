// The program's storage: every request, the lines' and the library's alike,
// goes to malloc, and one that cannot be met ends the program with error 203
// through the fatal-error path, never with an exception or an abort.
#include <stdlib.h>

#include <new>

#include "console/fatal_error.h"

namespace {

void* Obtain(size_t size) {
  void* block = malloc(size == 0 ? 1 : size);
  if (block == nullptr) FatalError(kErrorOutOfMemory);
  return block;
}

}  // namespace

void* operator new(size_t size) { return Obtain(size); }
void* operator new[](size_t size) { return Obtain(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size == 0 ? 1 : size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return malloc(size == 0 ? 1 : size); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
