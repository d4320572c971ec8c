// UTF-8 walking and offsets. Header-light and allocation-free: used in hot
// loops of every detector.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::text {

struct Decoded {
  char32_t cp;       // U+FFFD for an invalid sequence
  std::size_t size;  // bytes consumed, at least 1
};

// Decodes the code point starting at byte `pos` (pos < text.size()).
Decoded decode_utf8(std::string_view text, std::size_t pos) noexcept;
// Decodes the code point that ends just before byte `pos` (pos > 0).
Decoded decode_utf8_before(std::string_view text, std::size_t pos) noexcept;
void append_utf8(std::string& out, char32_t cp);

bool is_valid_utf8(std::string_view text) noexcept;
// True when `pos` is 0, text.size(), or not a continuation byte.
bool is_char_boundary(std::string_view text, std::size_t pos) noexcept;
// The nearest boundary at or before / at or after `pos` (clamped to size).
std::size_t floor_char_boundary(std::string_view text, std::size_t pos) noexcept;
std::size_t ceil_char_boundary(std::string_view text, std::size_t pos) noexcept;

// Number of UTF-16 code units of the text (4-byte sequences count 2).
std::size_t utf16_length(std::string_view text) noexcept;
// Number of code points.
std::size_t char_count(std::string_view text) noexcept;

}  // namespace quorvel::text
