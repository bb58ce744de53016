// The output buffer: a byte that finds no room is never dropped unnoticed.
#include "console/terminal/byte_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(ByteBuffer, APutBeyondItsRoomMarksItOverflowedUntilCleared) {
  auto out = std::make_unique<term::ByteBuffer>();
  const std::string fill(term::ByteBuffer::kCapacity - 1, 'x');
  out->Put(fill);
  out->Put('y');
  EXPECT_FALSE(out->overflowed()) << "exactly full";
  EXPECT_EQ(out->size(), term::ByteBuffer::kCapacity);
  out->PutCp437(0xB0);  // three bytes, none of which fit
  EXPECT_TRUE(out->overflowed());
  EXPECT_EQ(out->size(), term::ByteBuffer::kCapacity);
  EXPECT_EQ(out->view().back(), 'y') << "what fitted is kept";
  out->Clear();
  EXPECT_FALSE(out->overflowed());
  out->Put("ok");
  EXPECT_EQ(out->view(), "ok");
}

}  // namespace
