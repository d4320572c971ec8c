#include "quorvel/base/utf8_step.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(Utf8Step, LengthsAndMaximalIllFormedPrefixes) {
  struct Case {
    std::string bytes;
    std::size_t length;
    std::size_t bad;
    bool truncated;
  };
  const Case cases[] = {
      {"a", 1, 0, false},
      {"\xc3\xab", 2, 0, false},
      {"\xe2\x82\xac", 3, 0, false},
      {"\xf0\x9f\x98\x80", 4, 0, false},
      {"\xf4\x8f\xbf\xbf", 4, 0, false},  // U+10FFFF
      {"\x80", 0, 1, false},              // a continuation byte alone
      {"\xc0\xaf", 0, 1, false},          // overlong lead
      {"\xe0\x80\x80", 0, 1, false},      // overlong: second byte below A0
      {"\xed\xa0\x80", 0, 1, false},      // an encoded surrogate
      {"\xf4\x90\x80\x80", 0, 1, false},  // past U+10FFFF
      {"\xe2\x82x", 0, 2, false},
      {"\xf0\x9f\x98x", 0, 3, false},
      {"\xe2\x82", 0, 2, true},
      {"\xf0", 0, 1, true},
  };
  for (const Case& c : cases) {
    const Utf8Step step = utf8_step_at(c.bytes, 0);
    EXPECT_EQ(step.length, c.length) << c.bytes;
    EXPECT_EQ(step.bad, c.bad) << c.bytes;
    EXPECT_EQ(step.truncated, c.truncated) << c.bytes;
    EXPECT_EQ(is_well_formed_utf8(c.bytes), c.length == c.bytes.size()) << c.bytes;
  }
  // Long ASCII runs are skipped in words; a fault after or between them is still seen.
  const std::string run(17, 'a');
  EXPECT_TRUE(is_well_formed_utf8(run + "\xc3\xab" + run));
  EXPECT_FALSE(is_well_formed_utf8(run + "\xff" + run));
  EXPECT_FALSE(is_well_formed_utf8(run + run + "\xe2\x82"));
}

}  // namespace
}  // namespace quorvel
