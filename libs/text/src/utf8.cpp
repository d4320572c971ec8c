/*
 * Decodes, encodes, validates and measures UTF-8 held in byte strings. Decoding goes through
 * step_at, forwards and backwards alike, so validation, counting and walking agree on where a
 * malformed sequence ends. The loops over a whole text skip eight-byte ASCII blocks, handle one
 * character, and repeat. Malformed input counts as U+FFFD, except in the validity checks, which
 * report it.
 */
#include "quorvel/text/utf8.hpp"

#include <cstdint>

#include "utf8_internal.hpp"

namespace quorvel::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

inline unsigned char byte_at(std::string_view text, std::size_t i) noexcept {
  return static_cast<unsigned char>(text[i]);
}

inline bool is_continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// Decodes at `pos`; an invalid sequence yields U+FFFD and consumes its
// maximal valid prefix (at least one byte), as Unicode recommends, so that a
// forward walk and ICU's conversion agree on where replacements fall.
struct Step {
  Decoded decoded;
  bool valid;
};

// `pos` must be below text.size(), since the lead byte is read without a bounds check.
Step step_at(std::string_view text, std::size_t pos) noexcept {
  const std::size_t n = text.size();
  const unsigned char b0 = byte_at(text, pos);
  if (b0 < 0x80) return {{b0, 1}, true};

  std::size_t len;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 could only begin overlong forms of ASCII, so they end in the last branch, with stray
  // continuation bytes and F5 to FF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;       // no overlong forms
    else if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;       // no overlong forms
    else if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {{kReplacement, 1}, false};
  }

  for (std::size_t k = 1; k < len; ++k) {
    // The k bytes before the cut were good, so E2 82 at the end of the text gives one replacement
    // of size 2.
    if (pos + k >= n) return {{kReplacement, k}, false};
    const unsigned char b = byte_at(text, pos + k);
    // ED A0 80 fails at k = 1 because A0 is above 9F, so a walk sees three replacements of one
    // byte each.
    const bool ok = k == 1 ? (b >= lo && b <= hi) : is_continuation(b);
    if (!ok) return {{kReplacement, k}, false};
    // For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives U+00E9.
    cp = (cp << 6) | (b & 0x3F);
  }
  return {{cp, len}, true};
}

Decoded decode_at(std::string_view text, std::size_t pos) noexcept { return step_at(text, pos).decoded; }

}  // namespace

Decoded decode_utf8(std::string_view text, std::size_t pos) noexcept { return decode_at(text, pos); }

Decoded decode_utf8_before(std::string_view text, std::size_t pos) noexcept {
  // The size is 1 even at position 0, where no byte precedes, so a backward walk has to stop at 0
  // by itself.
  if (pos == 0 || pos > text.size()) return {kReplacement, 1};
  if (byte_at(text, pos - 1) < 0x80) return {byte_at(text, pos - 1), 1};
  // Look back over at most three continuation bytes for the lead byte whose
  // sequence ends exactly at `pos`.
  std::size_t back = 1;
  while (back <= 4 && back <= pos) {
    const std::size_t start = pos - back;
    const unsigned char b = byte_at(text, start);
    if (!is_continuation(b)) {
      const Decoded d = decode_at(text, start);
      // In C3 A9 80 read from the end, the lead's sequence stops one byte short of `pos`, so the
      // last byte is stray and counts alone.
      if (start + d.size == pos) return d;
      break;
    }
    ++back;
  }
  return {kReplacement, 1};
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values above U+10FFFF have no UTF-8 form; replacing them keeps the appended
  // bytes well-formed.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view text) noexcept {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // The skip may stop at an ASCII byte, in a mixed block or in the last few bytes, so that case
    // is handled before decoding.
    i = detail::skip_ascii_words(text, i);
    if (i >= n) break;
    if (byte_at(text, i) < 0x80) {
      ++i;
      continue;
    }
    const Step s = step_at(text, i);
    if (!s.valid) return false;
    i += s.decoded.size;
  }
  return true;
}

bool is_char_boundary(std::string_view text, std::size_t pos) noexcept {
  // The end is a boundary but has no byte to look at, so it is settled before the read below.
  if (pos == 0 || pos == text.size()) return true;
  if (pos > text.size()) return false;
  return !is_continuation(byte_at(text, pos));
}

std::size_t floor_char_boundary(std::string_view text, std::size_t pos) noexcept {
  // Positions past the end are clamped. Inside the text, position 1 of "é" goes down to 0 here and
  // up to 2 in ceil_char_boundary.
  if (pos >= text.size()) return text.size();
  while (pos > 0 && is_continuation(byte_at(text, pos))) --pos;
  return pos;
}

std::size_t ceil_char_boundary(std::string_view text, std::size_t pos) noexcept {
  if (pos >= text.size()) return text.size();
  while (pos < text.size() && is_continuation(byte_at(text, pos))) ++pos;
  return pos;
}

std::size_t utf16_length(std::string_view text) noexcept {
  std::size_t units = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const std::size_t ascii_end = detail::skip_ascii_words(text, i);
    units += ascii_end - i;
    i = ascii_end;
    if (i >= n) break;
    if (byte_at(text, i) < 0x80) {
      ++units;
      ++i;
      continue;
    }
    const Decoded d = decode_at(text, i);
    // Characters above U+FFFF need a surrogate pair in UTF-16: "a😀" gives 1 + 2 = 3 units.
    units += d.cp >= 0x10000 ? 2 : 1;
    i += d.size;
  }
  return units;
}

std::size_t char_count(std::string_view text) noexcept {
  std::size_t count = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const std::size_t ascii_end = detail::skip_ascii_words(text, i);
    count += ascii_end - i;
    i = ascii_end;
    if (i >= n) break;
    i += byte_at(text, i) < 0x80 ? 1 : decode_at(text, i).size;
    ++count;
  }
  return count;
}

}  // namespace quorvel::text

namespace quorvel::text::detail {

// The 0 tells a malformed sequence from a genuine U+FFFD, whose bytes EF BF BD give 3.
std::size_t valid_sequence_size(std::string_view text, std::size_t pos) noexcept {
  const Step s = step_at(text, pos);
  return s.valid ? s.decoded.size : 0;
}

}  // namespace quorvel::text::detail
