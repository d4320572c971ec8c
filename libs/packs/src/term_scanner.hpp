// Finds which of a fixed set of ASCII terms occur as whole terms in a text,
// in one pass (an Aho-Corasick automaton over bytes).
//
// "Whole" means the rule of domain detection: no ASCII letter or digit
// directly before or after the occurrence; any other byte, and the ends of
// the text, are boundaries. A term counts when any one of its occurrences
// (overlapping ones included) is whole, which is exactly what searching each
// term from left to right and stopping at the first whole occurrence finds.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel::packs::detect_internal {

class TermScanner {
 public:
  // The terms must outlive the scanner (string literals in practice).
  explicit TermScanner(std::span<const std::string_view> terms);

  // found[i] tells whether terms[i] occurs whole in `text`.
  [[nodiscard]] std::vector<bool> scan(std::string_view text) const;

 private:
  std::vector<std::string_view> terms_;
  std::uint8_t byte_class_[256] = {};
  std::size_t class_count_ = 1;             // class 0: a byte no term contains
  std::vector<std::uint32_t> next_;         // state * class_count_ + class -> state
  std::vector<std::uint32_t> output_begin_; // per state, into outputs_ (size states + 1)
  std::vector<std::uint32_t> outputs_;      // term indices ending at each state
};

}  // namespace quorvel::packs::detect_internal
