/*
 * Walks the bytes one sequence at a time and stops at the first bad one, telling input that ends
 * inside a sequence from input that breaks one.
 */
#include "utf8_check.hpp"

#include <quorvel/base/utf8_step.hpp>

namespace quorvel::ingest {

std::optional<std::string> utf8_error(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = utf8_step_at(bytes, i);
    if (!step.valid()) {
      if (step.truncated) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      return "invalid utf-8 sequence of " + std::to_string(step.bad) + " bytes from index " + std::to_string(i);
    }
    i += step.length;
  }
  return std::nullopt;
}

}  // namespace quorvel::ingest
