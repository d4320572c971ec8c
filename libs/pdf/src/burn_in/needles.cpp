/*
 * Prepares search terms and looks for them in text. build_needles stores each term in several
 * forms, and a caller searches a haystack normalised the same way as the form it uses. Text is
 * walked by UTF-8 character, while positions and lengths are in bytes. The functions share no
 * state.
 */
#include "quorvel/pdf/needles.hpp"

#include <quorvel/text/split.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

namespace quorvel::pdf {

bool is_alnum_char(char32_t cp) noexcept { return text::is_alphabetic(cp) || text::is_numeric(cp); }

std::string lower_text(std::string_view text) { return text::to_lower(text); }

std::string_view trim_white_space(std::string_view s) { return text::trim_white_space(s); }

std::string normalize_ws_lower(std::string_view s) {
  std::string joined;
  joined.reserve(s.size());
  bool pending_blank = false;
  for (std::size_t pos = 0; pos < s.size();) {
    const auto d = text::decode_utf8(s, pos);
    if (text::is_white_space(d.cp)) {
      // A blank is only noted here and written before the next visible character, so leading and
      // trailing ones vanish: "  Jane \n DOE " becomes "jane doe".
      pending_blank = !joined.empty();
    } else {
      if (pending_blank) joined.push_back(' ');
      pending_blank = false;
      joined.append(s.substr(pos, d.size));
    }
    pos += d.size;
  }
  return text::to_lower(joined);
}

// Separators disappear altogether, so "AB-12 c" and "ab12C" both become "ab12c". Text without
// letters or digits gives an empty string.
std::string normalize_alnum_lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const auto d = text::decode_utf8(s, pos);
    if (is_alnum_char(d.cp)) {
      if (d.cp < 0x80) {
        out.push_back(static_cast<char>(d.cp >= 'A' && d.cp <= 'Z' ? d.cp - 'A' + 'a' : d.cp));
      } else {
        // One character at a time, so no neighbour changes its mapping.
        out += text::to_lower(s.substr(pos, d.size));
      }
    }
    pos += d.size;
  }
  return out;
}

// Strips both ends down to a letter or digit and leaves inner marks alone: "(o'neil)," gives
// "o'neil". The result is a view into the argument and must not outlive its bytes.
std::string_view trim_alnum_punct(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const auto d = text::decode_utf8(s, begin);
    if (is_alnum_char(d.cp)) break;
    begin += d.size;
  }
  std::size_t end = s.size();
  while (end > begin) {
    const auto d = text::decode_utf8_before(s, end);
    if (is_alnum_char(d.cp)) break;
    end -= d.size;
  }
  return s.substr(begin, end - begin);
}

std::vector<Needle> build_needles(std::span<const std::string> terms) {
  std::vector<Needle> needles;
  for (const std::string& term : terms) {
    const std::string_view trimmed = trim_white_space(term);
    const std::size_t chars = text::char_count(trimmed);
    // Skipped terms leave no gap, so a needle's index need not be its term's index.
    if (chars < 2) continue;
    Needle n;
    n.text = std::string(trimmed);
    n.lower = text::to_lower(trimmed);
    n.norm = normalize_ws_lower(trimmed);
    n.alnum = normalize_alnum_lower(trimmed);
    // Two-character terms turn up inside many words, so they must stand alone: "Li" should not
    // match in "Lisa".
    n.whole_word = chars == 2;
    needles.push_back(std::move(n));
  }
  return needles;
}

std::size_t find_needle(std::string_view haystack, std::string_view needle, bool whole_word, std::size_t from) {
  // A term such as "--" has an empty alnum form, which would otherwise match everywhere.
  if (needle.empty()) return std::string_view::npos;
  for (std::size_t pos = haystack.find(needle, from); pos != std::string_view::npos;
       pos = haystack.find(needle, pos + 1)) {
    if (!whole_word) return pos;
    const std::size_t end = pos + needle.size();
    // The check looks at the whole haystack, even before `from`. Searching "lisa li" for "li" as a
    // whole word rejects position 0, where "s" follows, and returns 5.
    const bool touches_before = pos > 0 && is_alnum_char(text::decode_utf8_before(haystack, pos).cp);
    const bool touches_after = end < haystack.size() && is_alnum_char(text::decode_utf8(haystack, end).cp);
    if (!touches_before && !touches_after) return pos;
  }
  return std::string_view::npos;
}

bool contains_needle(std::string_view haystack, std::string_view needle, bool whole_word) {
  return find_needle(haystack, needle, whole_word) != std::string_view::npos;
}

}  // namespace quorvel::pdf
