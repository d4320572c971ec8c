// Unicode helpers over ICU: the folding rule, character properties, case
// mappings, normalisation forms and grapheme clusters. All functions take
// and return UTF-8; invalid bytes are treated as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::text {

// fold_ascii: NFD (canonical, not compatibility), then drop every code point
// of General_Category Mn, Mc or Me, then the full lower-case mapping of the
// whole text (final sigma included). Letters without a canonical
// decomposition (ß, æ, ø, ł, đ) stay as they are, so the result need not be
// ASCII.
std::string fold_ascii(std::string_view text);

namespace detail {
// fold_ascii computed over the whole text in one go, without its
// character-by-character shortcut: the reference that tests hold the
// shortcut to, and the baseline of its benchmark. Code should call fold_ascii.
std::string fold_ascii_whole_text(std::string_view text);
}  // namespace detail

// Full case mappings of a whole text (root locale).
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

// Normalisation forms.
std::string nfc(std::string_view text);
std::string nfd(std::string_view text);
std::string nfkc(std::string_view text);
std::string nfkd(std::string_view text);

// Properties of one code point.
bool is_alphabetic(char32_t cp) noexcept;
bool is_white_space(char32_t cp) noexcept;
bool is_numeric(char32_t cp) noexcept;        // General_Category N* (Nd, Nl, No)
bool is_decimal_digit(char32_t cp) noexcept;  // General_Category Nd
bool is_uppercase(char32_t cp) noexcept;      // the Uppercase property
bool is_lowercase(char32_t cp) noexcept;      // the Lowercase property
bool is_mark(char32_t cp) noexcept;           // Mn, Mc or Me
bool is_punctuation(char32_t cp) noexcept;    // General_Category P*
bool is_control(char32_t cp) noexcept;        // General_Category Cc
// The dialect's \w: Alphabetic, marks, Nd, Pc, ZWNJ/ZWJ.
bool is_word_char(char32_t cp) noexcept;
// Simple (single code point) mappings, for per-character checks only.
char32_t simple_lower(char32_t cp) noexcept;
char32_t simple_upper(char32_t cp) noexcept;
// Simple case folding (CaseFolding.txt, statuses C and S): two characters
// match case-insensitively in the pattern dialect when their foldings agree.
char32_t simple_case_fold(char32_t cp) noexcept;

// Byte offsets where grapheme clusters start, plus text.size() at the end
// (so N clusters give N + 1 offsets; an empty text gives {0}).
std::vector<std::size_t> grapheme_boundaries(std::string_view text);
std::size_t grapheme_count(std::string_view text);

}  // namespace quorvel::text
