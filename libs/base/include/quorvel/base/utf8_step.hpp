// One step of a UTF-8 reader that does not trust its input: whether the
// bytes at a position form a well-formed sequence (Unicode's Table 3-7: no
// overlong forms, no encoded surrogates, nothing past U+10FFFF) and, when
// they do not, how many bytes form the maximal ill-formed prefix (what one
// U+FFFD replaces, and what a decoder's message counts).
//
//   for (std::size_t i = 0; i < s.size();) {
//     const Utf8Step step = utf8_step_at(s, i);
//     if (!step.valid()) return fault_at(i, step);
//     i += step.length;
//   }
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel {

struct Utf8Step {
  std::size_t length = 0;  // the well-formed sequence's length; 0 when ill-formed
  std::size_t bad = 0;     // ill-formed: the bytes of its maximal ill-formed prefix
  bool truncated = false;  // ill-formed because the text ends inside the sequence

  [[nodiscard]] bool valid() const noexcept { return length != 0; }
};

// `i` < s.size().
Utf8Step utf8_step_at(std::string_view s, std::size_t i) noexcept;

bool is_well_formed_utf8(std::string_view s) noexcept;

}  // namespace quorvel
