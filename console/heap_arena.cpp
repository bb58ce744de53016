#include "console/heap_arena.h"

void HeapArena::Attach(uint8_t* begin, uint8_t* end) {
  base_ = begin;
  capacity_ = end > begin ? static_cast<size_t>(end - begin) : 0;
  // Offsets are 16-bit: one segment's worth at most.
  if (capacity_ > kNone) capacity_ = kNone;
  top_ = 0;
  last_ = kNone;
}

void* HeapArena::Allocate(uint16_t size) {
  // Blocks keep to even offsets so that every header is word-aligned.
  const size_t needed = sizeof(Header) + size + (size & 1u);
  if (needed > capacity_ - top_) return nullptr;
  Header* header = HeaderAt(top_);
  header->below = last_;
  header->in_use = 1;
  last_ = static_cast<uint16_t>(top_);
  top_ += needed;
  return header + 1;
}

void HeapArena::Release(void* block) {
  if (block == nullptr) return;
  static_cast<Header*>(block)[-1].in_use = 0;
  // Every free block on top goes back.
  while (last_ != kNone && HeaderAt(last_)->in_use == 0) {
    top_ = last_;
    last_ = HeaderAt(last_)->below;
  }
}
