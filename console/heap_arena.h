// A heap over one fixed stretch of memory: the line storage of the MS-DOS
// build, which lives in the program's own segment between its data and its
// stack, and of the web page, in the module's memory.
//
// Blocks are handed out upwards from the bottom. A released block is marked
// free, and the space comes back when it is the topmost block: the reader
// takes its lines in order and gives them back last line first, so every
// release returns its space at once. Pure: it only touches the memory it
// was given.
#pragma once

#include <stddef.h>
#include <stdint.h>

class HeapArena {
 public:
  // Manages the bytes [begin, end); an end below begin is an empty heap.
  void Attach(uint8_t* begin, uint8_t* end);

  // A block of size bytes, or nullptr when it does not fit.
  void* Allocate(uint16_t size);

  // Gives back a block that Allocate returned; nullptr is ignored.
  void Release(void* block);

  // Bytes taken from the bottom, headers included.
  size_t BytesInUse() const { return top_; }
  size_t Capacity() const { return capacity_; }

 private:
  // Before each block: the offset of the block below it and whether it is
  // still in use.
  struct Header {
    uint16_t below;
    uint16_t in_use;
  };
  static constexpr uint16_t kNone = 0xFFFF;

  Header* HeaderAt(size_t offset) const { return reinterpret_cast<Header*>(base_ + offset); }

  uint8_t* base_ = nullptr;
  size_t capacity_ = 0;
  size_t top_ = 0;         // first free byte
  uint16_t last_ = kNone;  // offset of the topmost block's header
};
