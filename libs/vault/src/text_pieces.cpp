#include "text_pieces.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

namespace quorvel::vault {

std::string_view trim_white_space(std::string_view text) noexcept {
  std::size_t start = 0;
  while (start < text.size()) {
    const text::Decoded d = text::decode_utf8(text, start);
    if (!text::is_white_space(d.cp)) break;
    start += d.size;
  }
  std::size_t end = text.size();
  while (end > start) {
    const text::Decoded d = text::decode_utf8_before(text, end);
    if (d.size > end - start || !text::is_white_space(d.cp)) break;
    end -= d.size;
  }
  return text.substr(start, end - start);
}

std::vector<std::string_view> split_at_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t i = 0;
  std::size_t piece_start = 0;
  bool in_piece = false;
  while (i < text.size()) {
    const text::Decoded d = text::decode_utf8(text, i);
    const bool space = text::is_white_space(d.cp);
    if (space && in_piece) {
      pieces.push_back(text.substr(piece_start, i - piece_start));
      in_piece = false;
    } else if (!space && !in_piece) {
      piece_start = i;
      in_piece = true;
    }
    i += d.size;
  }
  if (in_piece) pieces.push_back(text.substr(piece_start));
  return pieces;
}

std::vector<std::string_view> key_words(std::string_view key) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start <= key.size()) {
    const std::size_t blank = key.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? key.size() : blank;
    if (end > start) words.push_back(key.substr(start, end - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return words;
}

}  // namespace quorvel::vault
