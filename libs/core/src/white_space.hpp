// Trimming and splitting at Unicode white space, as the allowlist, the
// merger, the tagger and name propagation read mentions.
#pragma once

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <string_view>
#include <vector>

namespace quorvel::core::detail {

inline std::string_view trim_white_space(std::string_view s) {
  while (!s.empty()) {
    auto d = text::decode_utf8(s, 0);
    if (!text::is_white_space(d.cp)) break;
    s.remove_prefix(d.size);
  }
  while (!s.empty()) {
    auto d = text::decode_utf8_before(s, s.size());
    if (!text::is_white_space(d.cp)) break;
    s.remove_suffix(d.size);
  }
  return s;
}

// The pieces between runs of white space, empty pieces dropped.
inline std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t pos = 0, start = 0;
  bool in_word = false;
  while (pos < s.size()) {
    auto d = text::decode_utf8(s, pos);
    if (text::is_white_space(d.cp)) {
      if (in_word) words.push_back(s.substr(start, pos - start));
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      start = pos;
    }
    pos += d.size;
  }
  if (in_word) words.push_back(s.substr(start));
  return words;
}

}  // namespace quorvel::core::detail
