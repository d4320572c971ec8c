// SentencePiece's compiled normalisation map ("precompiled_charsmap"): a
// darts-clone double-array trie over UTF-8 keys whose values index a blob of
// NUL-terminated replacement strings. Layout of the decoded bytes:
//   u32 LE trie size in bytes | trie units (u32 LE) | replacement strings.
#include "precompiled.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <array>

namespace quorvel::tokenizer::detail {

namespace {

// Returns -1 for every byte outside the standard alphabet, '=' included, so decode_base64 has to
// stop at the padding before it asks for a value.
int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The caller must guarantee that four bytes exist from `at`. Each one passes through unsigned char
// first: a byte of 0x80 or more would otherwise sign-extend and overwrite the higher bytes of the
// result.
std::uint32_t read_u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// darts-clone unit fields
bool has_leaf(std::uint32_t u) { return ((u >> 8) & 1) == 1; }
std::uint32_t value_of(std::uint32_t u) { return u & ((1U << 31) - 1); }
// Bit 31 stays in the label, so a unit that carries it can never equal a plain input byte in
// transform.
std::uint32_t label_of(std::uint32_t u) { return u & ((1U << 31) | 0xFF); }
// Bit 9 selects a shift of 8 instead of 0. For u = 0x600, u >> 10 is 1 and bit 9 is set, so the
// offset is 1 << 8 = 256.
std::uint32_t offset_of(std::uint32_t u) { return (u >> 10) << ((u & (1U << 9)) >> 6); }

}  // namespace

std::optional<std::string> decode_base64(std::string_view in) {
  std::string out;
  out.reserve(in.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  std::size_t i = 0;
  for (; i < in.size() && in[i] != '='; ++i) {
    int v = base64_value(static_cast<unsigned char>(in[i]));
    if (v < 0) return std::nullopt;
    // Old bits are never cleared; they fall off the top of the unsigned accumulator, and only the
    // low `bits` ones still matter.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // Once padding starts, nothing but '=' may follow, so "TQ==x" is refused.
  for (; i < in.size(); ++i)
    if (in[i] != '=') return std::nullopt;
  return out;
}

Res<CharsMap> CharsMap::parse(std::string_view bytes) {
  if (bytes.size() < 4) return fail("precompiled_charsmap is truncated");
  std::size_t trie_bytes = read_u32(bytes, 0);
  // The length check above keeps bytes.size() - 4 from wrapping. Refusing an empty trie lets
  // transform read units_[0] without a check.
  if (trie_bytes % 4 != 0 || trie_bytes > bytes.size() - 4 || trie_bytes == 0)
    return fail("precompiled_charsmap has a bad trie size");
  CharsMap m;
  m.units_.reserve(trie_bytes / 4);
  for (std::size_t at = 4; at < 4 + trie_bytes; at += 4) m.units_.push_back(read_u32(bytes, at));
  m.normalized_ = std::string(bytes.substr(4 + trie_bytes));
  return m;
}

std::optional<std::string_view> CharsMap::transform(std::string_view chunk) const {
  // Shortest key that is a prefix of the chunk, as SentencePiece's reader
  // takes the first result of its common-prefix search.
  std::size_t node = 0;
  std::uint32_t unit = units_[0];
  node ^= offset_of(unit);
  for (unsigned char c : chunk) {
    // A NUL would select the slot that holds the value, not a child, so it ends the walk.
    if (c == 0) break;
    // `node` holds the base of the current node's children, and XOR with the byte gives the
    // child's slot. The slot may belong to another parent, which the label comparison detects.
    node ^= c;
    if (node >= units_.size()) return std::nullopt;
    unit = units_[node];
    if (label_of(unit) != c) return std::nullopt;
    node ^= offset_of(unit);
    if (node >= units_.size()) return std::nullopt;
    if (has_leaf(unit)) {
      // `node` is now the matched child's own base, and its value unit sits exactly there.
      std::size_t index = value_of(units_[node]);
      if (index >= normalized_.size()) return std::nullopt;
      std::size_t end = normalized_.find('\0', index);
      if (end == std::string::npos) end = normalized_.size();
      // The view points into normalized_, so it must not outlive the map.
      return std::string_view(normalized_).substr(index, end - index);
    }
  }
  return std::nullopt;
}

namespace {

// Records how the new chars line up with the old: 0 replaces a char, 1 is an extra char, a
// negative count means chars removed. One char becoming three gives 0, 1, 1; three becoming one
// gives 0 + -2 = -2.
void replace_part(std::vector<CharChange>& dest, std::string_view old_part,
                  std::string_view new_part) {
  long old_count = static_cast<long>(chars_of(old_part).size());
  auto new_chars = chars_of(new_part);
  long diff = static_cast<long>(new_chars.size()) - old_count;
  for (char32_t c : new_chars) dest.push_back({c, 0});
  if (diff > 0) {
    for (long k = 0; k < diff; ++k) dest[dest.size() - 1 - static_cast<std::size_t>(k)].change = 1;
  } else if (diff < 0 && !dest.empty()) {
    // Removed chars are charged to the last char written so far, even when
    // it belongs to an earlier cluster: that is how the models' offsets were made.
    dest.back().change += diff;
  }
}

}  // namespace

Status PrecompiledNormalizer::normalize(NormalizedString& s) const {
  const std::string& text = s.get();
  std::vector<CharChange> dest;
  dest.reserve(text.size());
  bool modified = false;
  auto bounds = text::grapheme_boundaries(text);
  for (std::size_t g = 0; g + 1 < bounds.size(); ++g) {
    std::string_view grapheme(text.data() + bounds[g], bounds[g + 1] - bounds[g]);
    // A cluster of 6 bytes or more, or a shorter one without a match, falls through to the
    // char-by-char loop.
    if (grapheme.size() < 6) {
      if (auto norm = map_.transform(grapheme)) {
        modified = true;
        replace_part(dest, grapheme, *norm);
        continue;
      }
    }
    for (std::size_t i = 0; i < grapheme.size();) {
      auto d = text::decode_utf8(grapheme, i);
      std::string_view part = grapheme.substr(i, d.size);
      if (auto norm = map_.transform(part)) {
        modified = true;
        replace_part(dest, part, *norm);
      } else {
        dest.push_back({d.cp, 0});
      }
      i += d.size;
    }
  }
  // Without any match the string is left untouched, so its existing alignment stays as it was.
  if (modified) s.transform(dest, 0);
  return {};
}

}  // namespace quorvel::tokenizer::detail
