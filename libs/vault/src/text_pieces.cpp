/*
 * Splits a key at its blanks into views of the key's own bytes, and wipes strings in place over
 * their whole capacity.
 */
#include "text_pieces.hpp"

#include <quorvel/base/wiped_buffer.hpp>

namespace quorvel::vault {

std::vector<std::string_view> key_words(std::string_view key) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start <= key.size()) {
    const std::size_t blank = key.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? key.size() : blank;
    // Empty pieces are dropped, so leading, trailing or doubled blanks add no word.
    if (end > start) words.push_back(key.substr(start, end - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return words;
}

void zero_string(std::string& s) noexcept {
  secure_zero(s.data(), s.capacity());
  s.clear();
}

}  // namespace quorvel::vault
