#include "quorvel/base/panic.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(RunGuarded, TurnsAPanicIntoItsMessage) {
  auto failed = run_guarded([]() -> int { panic("built-in pack TOML must be valid"); });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "built-in pack TOML must be valid");

  auto fine = run_guarded([] { return 7; });
  ASSERT_TRUE(fine.has_value());
  EXPECT_EQ(*fine, 7);

  auto void_fine = run_guarded([] {});
  EXPECT_TRUE(void_fine.has_value());
}

}  // namespace
}  // namespace quorvel
