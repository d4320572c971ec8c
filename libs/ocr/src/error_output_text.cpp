#include "sidecar_process.hpp"

#include <cstdint>

namespace quorvel::ocr::detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `i`, or 0 with `bad` set to the
// length of the maximal ill-formed prefix (which becomes one U+FFFD).
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char l = k == 1 ? lo : 0x80;
    const unsigned char h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    bad = k + 1;
  }
  return need + 1;
}

char32_t decode(std::string_view seq) {
  const auto b0 = static_cast<unsigned char>(seq[0]);
  if (seq.size() == 1) return b0;
  char32_t cp = b0 & (0xFF >> (seq.size() + 1));
  for (std::size_t k = 1; k < seq.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(seq[k]) & 0x3F);
  return cp;
}

// Unicode White_Space.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

std::string error_output_text(std::string_view raw) {
  // Decode into (text, is-white-space) pieces, then keep what lies between
  // the first and last piece that is not white space.
  struct Piece {
    std::string_view bytes;
    bool space;
  };
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t bad = 1;
    const std::size_t len = sequence_length(raw, i, bad);
    if (len == 0) {
      pieces.push_back({kReplacement, false});
      i += bad;
    } else {
      const auto seq = raw.substr(i, len);
      pieces.push_back({seq, is_white_space(decode(seq))});
      i += len;
    }
  }
  std::size_t first = 0, last = pieces.size();
  while (first < last && pieces[first].space) ++first;
  while (last > first && pieces[last - 1].space) --last;
  std::string out;
  for (std::size_t k = first; k < last; ++k) out += pieces[k].bytes;
  return out;
}

}  // namespace quorvel::ocr::detail
