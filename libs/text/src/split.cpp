/*
 * Trims and splits UTF-8 text at Unicode white space, one decoded character at a time, handing
 * back views or byte offsets into the caller's text, which therefore must outlive the views;
 * malformed bytes decode to U+FFFD, which is not white space, and so are kept.
 */
#include "quorvel/text/split.hpp"

#include "quorvel/text/unicode.hpp"
#include "quorvel/text/utf8.hpp"

namespace quorvel::text {

std::string_view trim_white_space(std::string_view text) noexcept {
  while (!text.empty()) {
    const Decoded d = decode_utf8(text, 0);
    if (!is_white_space(d.cp)) break;
    text.remove_prefix(d.size);
  }
  while (!text.empty()) {
    const Decoded d = decode_utf8_before(text, text.size());
    if (!is_white_space(d.cp)) break;
    text.remove_suffix(d.size);
  }
  return text;
}

std::pair<std::size_t, std::size_t> trimmed_range(std::string_view text) noexcept {
  const std::string_view kept = trim_white_space(text);
  // Blank text is used up from the front, leaving an empty view at its end: two spaces give {2,
  // 2}.
  const auto first = static_cast<std::size_t>(kept.data() - text.data());
  return {first, first + kept.size()};
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  bool in_piece = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_utf8(text, pos);
    if (is_white_space(d.cp)) {
      if (in_piece) pieces.push_back(text.substr(start, pos - start));
      in_piece = false;
    } else if (!in_piece) {
      start = pos;
      in_piece = true;
    }
    pos += d.size;
  }
  if (in_piece) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace quorvel::text
