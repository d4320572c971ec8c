// Redaction needles: how burn-in and the leak audit decide that a term
// "occurs" in a text. Both sides must agree, or the audit would pass what
// burn-in missed (or refuse what burn-in painted), so the rules live here once.
//
//   auto needles = quorvel::pdf::build_needles(terms);   // trimmed, >= 2 chars
//   for (const Needle& n : needles)
//     if (contains_needle(to_lower(page_text), n.lower, n.whole_word)) ...
//
// A needle of exactly two characters (initials such as "JD") only matches as
// a whole word: no letter or digit may touch it on either side, otherwise
// every "jd" inside a longer word would count.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::pdf {

struct Needle {
  std::string text;   // the term trimmed of Unicode white space (shown in messages)
  std::string lower;  // full Unicode lower case of `text`
  std::string norm;   // normalize_ws_lower(text)
  std::string alnum;  // normalize_alnum_lower(text)
  bool whole_word = false;  // exactly two characters
};

// Terms trimmed of Unicode white space and kept when they then have at least
// two characters (code points); order and duplicates are kept, so index i of
// the result refers to the i-th kept term.
std::vector<Needle> build_needles(std::span<const std::string> terms);

// Unicode White_Space-separated pieces joined by single blanks, then
// lower-cased (full mapping).
std::string normalize_ws_lower(std::string_view text);
// Only the alphabetic or numeric characters, each lower-cased.
std::string normalize_alnum_lower(std::string_view text);
// `text` without its leading and trailing characters that are neither
// alphabetic nor numeric; inner characters are kept.
std::string_view trim_alnum_punct(std::string_view text);
// Full lower-case mapping of the whole text.
std::string lower_text(std::string_view text);
// `text` without leading and trailing Unicode white space.
std::string_view trim_white_space(std::string_view text);

bool is_alnum_char(char32_t cp) noexcept;

// Byte offset of the first occurrence of `needle` in `haystack` at or after
// `from`, or npos. With `whole_word` an occurrence with a letter or digit
// right before or after it is skipped. An empty needle never matches.
std::size_t find_needle(std::string_view haystack, std::string_view needle, bool whole_word,
                        std::size_t from = 0);
bool contains_needle(std::string_view haystack, std::string_view needle, bool whole_word);

}  // namespace quorvel::pdf
