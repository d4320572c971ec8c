/*
 * Exercises WipedBuffer as a growable string and reads its storage directly to see that clearing
 * and shrinking leave zeros behind.
 */
#include "quorvel/base/wiped_buffer.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

bool all_zero(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

TEST(WipedBuffer, HoldsAndGrowsLikeAString) {
  WipedBuffer b = WipedBuffer::from("Jan ");
  b.append("Peeters");
  b.push_back('!');
  EXPECT_EQ(b.view(), "Jan Peeters!");
  WipedBuffer copy = b;
  EXPECT_EQ(copy, b);
  WipedBuffer moved = std::move(copy);
  EXPECT_EQ(moved.view(), "Jan Peeters!");
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(WipedBuffer().view(), "");
}

TEST(WipedBuffer, ClearZeroesContentsAndSpareCapacity) {
  WipedBuffer b;
  b.reserve(64);
  b.append("85.07.30-033.28 and more sensitive bytes");
  const char* storage = b.data();
  const std::size_t capacity = b.capacity();
  b.clear();
  EXPECT_EQ(b.size(), 0u);
  // A fatal check, since reading through the old pointer below is only valid while the buffer
  // still owns that block.
  ASSERT_EQ(b.data(), storage);  // same block, now zero
  EXPECT_TRUE(all_zero(storage, capacity));
}

TEST(WipedBuffer, ShrinkingZeroesTheCutTail) {
  WipedBuffer b = WipedBuffer::from("abcdefgh");
  b.resize(3);
  EXPECT_EQ(b.view(), "abc");
  // Cutting 8 bytes to 3 leaves 5 past the new end, still inside the allocation.
  EXPECT_TRUE(all_zero(b.data() + 3, 5));
  b.resize(5);
  // The length 5 is explicit because a view built from the literal alone would stop at the first
  // NUL.
  EXPECT_EQ(b.view(), std::string_view("abc\0\0", 5));
}

TEST(WipedBuffer, WipeReleasesStorage) {
  WipedBuffer b = WipedBuffer::from("secret");
  b.wipe();
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT_EQ(b.data(), nullptr);
  b.append("again");
  EXPECT_EQ(b.view(), "again");
}

}  // namespace
}  // namespace quorvel
