// Helpers for the rule-pass tests: what a list of candidates covers, as text.
#pragma once

#include <quorvel/core/pass1.hpp>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::core::pass1::testing {

inline std::vector<std::string> covered(std::string_view text, const std::vector<RawCandidate>& candidates) {
  std::vector<std::string> out;
  for (const RawCandidate& c : candidates) out.emplace_back(text.substr(c.start, c.end - c.start));
  return out;
}

// The candidates, failing the test when the pass reported an error.
inline std::vector<RawCandidate> ok(Candidates result) {
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
  return result ? std::move(*result) : std::vector<RawCandidate>{};
}

using Texts = std::vector<std::string>;

}  // namespace quorvel::core::pass1::testing
