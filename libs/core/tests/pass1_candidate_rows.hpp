// Candidates as readable rows for table tests of the rule-based detectors.
#pragma once

#include <quorvel/core/types.hpp>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::core::pass1::testing {

// What a test compares: the covered text rather than raw offsets, so that a
// failure shows which words were taken.
struct Row {
  EntityKind kind;
  std::string covered;
  std::optional<std::string> label = std::nullopt;
  bool operator==(const Row&) const = default;
};

inline std::vector<Row> rows(std::string_view text, const std::vector<RawCandidate>& found) {
  std::vector<Row> out;
  for (const RawCandidate& c : found) {
    out.push_back({c.kind, std::string(text.substr(c.start, c.end - c.start)), c.label});
  }
  return out;
}

inline void PrintTo(const Row& r, std::ostream* os) {
  *os << "{kind " << static_cast<int>(r.kind) << ", \"" << r.covered << "\"";
  if (r.label) *os << ", label " << *r.label;
  *os << "}";
}

}  // namespace quorvel::core::pass1::testing
