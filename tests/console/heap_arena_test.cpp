// The MS-DOS build's line storage: blocks from one stretch of memory, and
// the space that comes back as they are given back.
#include "console/heap_arena.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Takes and releases blocks in a 256-byte HeapArena that the fixture attaches afresh before each
// test, and watches the addresses and BytesInUse. Blocks are expected to stack upward from the
// bottom, so space under a live block stays counted until the blocks above it are gone. The last
// test attaches arenas of its own to stretches with no room for even one header. The memory is
// declared before the arena, so it is destroyed after it.
class HeapArenaTest : public ::testing::Test {
 protected:
  void SetUp() override { arena_.Attach(memory_.data(), memory_.data() + memory_.size()); }
  std::array<uint8_t, 256> memory_{};
  HeapArena arena_;
};

TEST_F(HeapArenaTest, BlocksLieInsideTheMemoryApartAndWritable) {
  std::vector<uint8_t*> blocks;
  // A request for 0 bytes still has to give a non-null block, though it has no byte to write.
  for (uint16_t size : {1, 10, 0, 33}) {
    auto* block = static_cast<uint8_t*>(arena_.Allocate(size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_GE(block, memory_.data());
    EXPECT_LE(block + size, memory_.data() + memory_.size());
    // Filling a block with its own size makes an overlap visible: a 33 found in the 10-byte block
    // means the later block ran into it.
    for (uint16_t i = 0; i < size; ++i) block[i] = static_cast<uint8_t>(size);
    blocks.push_back(block);
  }
  // Each block still holds what was written into it: none overlaps another
  // or the bookkeeping.
  const uint16_t sizes[] = {1, 10, 0, 33};
  for (size_t k = 0; k < blocks.size(); ++k) {
    for (uint16_t i = 0; i < sizes[k]; ++i) EXPECT_EQ(blocks[k][i], sizes[k]) << "block " << k;
  }
}

TEST_F(HeapArenaTest, AnswersNullWhenABlockNoLongerFits) {
  int taken = 0;
  while (arena_.Allocate(20) != nullptr) ++taken;
  EXPECT_GT(taken, 0);
  EXPECT_LE(arena_.BytesInUse(), arena_.Capacity());
  EXPECT_EQ(arena_.Allocate(20), nullptr) << "a failed request changes nothing";
  // This is the largest uint16_t: a sum with the bookkeeping kept in 16 bits would wrap to a small
  // number and seem to fit.
  EXPECT_EQ(arena_.Allocate(uint16_t{0xFFFF}), nullptr);
}

TEST_F(HeapArenaTest, GivingBackLastFirstReturnsAllTheSpace) {
  std::vector<void*> blocks;
  while (void* block = arena_.Allocate(7)) blocks.push_back(block);
  // Going backwards, each release takes the topmost block, so no space is left waiting under a
  // live one.
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) arena_.Release(*it);
  EXPECT_EQ(arena_.BytesInUse(), 0u);
  EXPECT_EQ(arena_.Allocate(7), blocks.front()) << "the space is handed out again from the bottom";
}

TEST_F(HeapArenaTest, SpaceBelowTheTopComesBackWhenTheTopGoes) {
  void* a = arena_.Allocate(16);
  void* b = arena_.Allocate(16);
  void* c = arena_.Allocate(16);
  // The three requests are equal, so a third of the total is one block with its bookkeeping,
  // whatever the header's size.
  const size_t with_a = arena_.BytesInUse() / 3;
  arena_.Release(b);
  EXPECT_EQ(arena_.BytesInUse(), 3 * with_a) << "b is under c: nothing comes back yet";
  arena_.Release(c);
  EXPECT_EQ(arena_.BytesInUse(), with_a) << "c and the free b below it both come back";
  arena_.Release(nullptr);
  EXPECT_EQ(arena_.BytesInUse(), with_a);
  arena_.Release(a);
  EXPECT_EQ(arena_.BytesInUse(), 0u);
}

TEST(HeapArenaEmptyTest, AnEmptyOrInvertedStretchHoldsNothing) {
  std::array<uint8_t, 16> memory{};
  struct Case {
    const char* what;
    uint8_t* begin;
    uint8_t* end;
  };
  // With the end 8 bytes below the beginning, a length taken as unsigned would come out huge
  // instead of negative.
  const Case cases[] = {
      {"empty", memory.data(), memory.data()},
      {"end below begin", memory.data() + 8, memory.data()},
      {"too small for a header", memory.data(), memory.data() + 2},
  };
  for (const Case& c : cases) {
    HeapArena arena;
    arena.Attach(c.begin, c.end);
    // Zero bytes are asked for, so the request can fail only for want of room for the bookkeeping.
    EXPECT_EQ(arena.Allocate(0), nullptr) << c.what;
  }
}

}  // namespace
