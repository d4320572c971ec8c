/*
 * Draws 200 ids, matches each against the lower-case version 4 pattern, and collects them in a
 * set, where a repeat would leave fewer than 200.
 */
#include "quorvel/base/uuid.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace quorvel {
namespace {

TEST(Uuid, IsVersion4TextFormAndUnique) {
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string id = new_uuid_v4();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace quorvel
