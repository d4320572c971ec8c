// What the next character matched at a point of a pattern can be: always a
// word character, never one, or either. The translator uses it to turn \b
// into a single look-behind where the following piece settles one side of
// the boundary; PCRE2 can then still skip ahead by the first character,
// which the general two-sided form of \b costs several times over.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel::text::detail {

enum class NextChar { Word, NonWord, Unknown };

// Classifies the first character consumed by the pattern piece starting at
// byte `pos` (after any inline flag groups). Unknown whenever it cannot be
// sure, e.g. an optional piece, `.`, a negated class or an anchor.
NextChar classify_next_char(std::string_view pattern, std::size_t pos);

}  // namespace quorvel::text::detail
