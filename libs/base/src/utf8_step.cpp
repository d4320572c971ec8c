/*
 * Checks UTF-8 by stepping over one character at a time, with a faster path that skips runs of
 * ASCII eight bytes at a time. The whole-text check alternates the two and stops at the first bad
 * sequence.
 */
#include "quorvel/base/utf8_step.hpp"

#include <cstdint>
#include <cstring>

namespace quorvel {
namespace {

// The top bit of each of eight bytes; a word with none of them set is all ASCII, whatever the byte
// order.
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The bytes from `i` on up to the first that is not ASCII, eight at a time.
std::size_t skip_ascii(std::string_view s, std::size_t i) noexcept {
  std::uint64_t word = 0;
  while (i + sizeof word <= s.size()) {
    // Copied because the text may start at an address not aligned for a 64-bit read.
    std::memcpy(&word, s.data() + i, sizeof word);
    if ((word & kHighBits) != 0) break;
    i += sizeof word;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

// Needs i < s.size(), as the lead byte is read unchecked. On failure the second field counts the
// bytes that fitted, at least 1, and the third tells that the text ended too early: E2 82 at the
// end gives 0, 2, true.
Utf8Step utf8_step_at(std::string_view s, std::size_t i) noexcept {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) return Utf8Step{1, 0, false};
  std::size_t need = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    // E0 and F0 raise the lower bound to shut out overlong forms; ED stops before the surrogates
    // and F4 before anything past U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // 80 to BF only continue a character, C0 and C1 could only start overlong forms, and F5
    // upwards lies past Unicode.
    return Utf8Step{0, 1, false};
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (i + k >= s.size()) return Utf8Step{0, k, true};
    const auto next = static_cast<unsigned char>(s[i + k]);
    const bool ok = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
    if (!ok) return Utf8Step{0, k, false};
  }
  return Utf8Step{need, 0, false};
}

bool is_well_formed_utf8(std::string_view s) noexcept {
  for (std::size_t i = 0; i < s.size();) {
    i = skip_ascii(s, i);  // the bulk of most texts
    if (i >= s.size()) break;
    const Utf8Step step = utf8_step_at(s, i);
    if (!step.valid()) return false;
    i += step.length;
  }
  return true;
}

}  // namespace quorvel
