// Internal UTF-8 helpers shared by the modules of this library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvel::text::detail {

// Size of the well-formed sequence starting at `pos` (pos < text.size()),
// or 0 when the bytes there are not well-formed UTF-8.
std::size_t valid_sequence_size(std::string_view text, std::size_t pos) noexcept;

// The first position at or after `pos` that may hold a non-ASCII byte:
// steps over ASCII eight bytes at a time (clinical text is mostly ASCII).
// The byte found may still be ASCII; callers go on byte by byte from there.
inline std::size_t skip_ascii_words(std::string_view text, std::size_t pos) noexcept {
  while (pos + 8 <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, sizeof word);
    if (word & 0x8080808080808080ULL) break;
    pos += 8;
  }
  return pos;
}

}  // namespace quorvel::text::detail
