/*
 * Checks that run_guarded hands back a callable's result, or an error string when the callable
 * panics or fails to allocate.
 */
#include "quorvel/base/panic.hpp"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace quorvel {
namespace {

TEST(RunGuarded, TurnsAPanicIntoItsMessage) {
  // The int return type is spelled out because a body without a return statement would deduce
  // void.
  auto failed = run_guarded([]() -> int { panic("built-in pack TOML must be valid"); });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "built-in pack TOML must be valid");

  auto fine = run_guarded([] { return 7; });
  ASSERT_TRUE(fine.has_value());
  EXPECT_EQ(*fine, 7);

  auto void_fine = run_guarded([] {});
  EXPECT_TRUE(void_fine.has_value());
}

TEST(RunGuarded, TurnsAnAllocationFailureIntoOutOfMemory) {
  auto no_memory = run_guarded([]() -> int { throw std::bad_alloc(); });
  ASSERT_FALSE(no_memory.has_value());
  EXPECT_EQ(no_memory.error(), "out of memory");
  // Asking for more than max_size() makes reserve throw std::length_error, not std::bad_alloc, yet
  // the same message is expected.
  auto too_long = run_guarded([] { std::string().reserve(std::string().max_size() + 1); });
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error(), "out of memory");
}

}  // namespace
}  // namespace quorvel
