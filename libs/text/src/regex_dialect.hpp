// Translation of a pattern of our dialect into the PCRE2 syntax that means
// the same thing. PCRE2's own \w, \s and \b differ from ours (with UCP its \w
// drops combining marks and takes in "²"), so those escapes become explicit
// property classes and look-arounds; \uXXXX and \u{...} become \x{...}.
// For user patterns the translator also refuses everything outside the
// dialect, before PCRE2 ever sees it.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/text/regex.hpp"

namespace quorvel::text::detail {

struct TranslatedPattern {
  std::string pcre2;
  // For every byte of `pcre2`, the offset in the original pattern it came
  // from, so compile errors point into what the author wrote.
  std::vector<std::size_t> origin;
  std::size_t original_size = 0;

  [[nodiscard]] std::size_t original_offset(std::size_t pcre2_offset) const noexcept;
};

// Built-in patterns are trusted and, beyond that, read a blank (a literal
// space, and a space inside a bracketed class) as any of the blanks that
// word processors put inside numbers and names: the space, the no-break
// space U+00A0, the figure space U+2007 and the narrow no-break space
// U+202F. Other trusted patterns and user patterns keep the space as it is.
enum class PatternSource { Trusted, Builtin, User };

// The extra blanks of built-in patterns, as PCRE2 class members.
inline constexpr std::string_view kWideBlanks = R"(\x{A0}\x{2007}\x{202F})";

// How \b and \B are written: the general two-sided look-around, or, where
// the following piece settles one side, a single look-behind (same
// matches, much faster scanning). The general form exists for tests.
enum class BoundaryForm { Shortest, General };

std::expected<TranslatedPattern, RegexError> translate_pattern(std::string_view pattern, PatternSource source,
                                                              BoundaryForm form = BoundaryForm::Shortest);

// The dialect's \w as a PCRE2 class body (without the brackets). The ASCII
// word characters are spelled out although the properties hold them: PCRE2
// then settles ASCII text from a bitmap without a property look-up.
inline constexpr std::string_view kWordClassBody = R"(A-Za-z0-9_\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D})";

}  // namespace quorvel::text::detail
