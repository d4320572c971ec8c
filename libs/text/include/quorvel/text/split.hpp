// Trimming and splitting at white space in the Unicode sense (the
// White_Space property: blanks, tabs, line breaks, no-break and ideographic
// spaces ...). Invalid bytes count as U+FFFD, which is not white space.
//
//   trim_white_space("\u00A0 Jan Maes\n")    == "Jan Maes"
//   split_white_space(" Jan \t Maes ")       == {"Jan", "Maes"}
//
// Both return views into the text they were given.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::text {

std::string_view trim_white_space(std::string_view text) noexcept;
// Where trim_white_space's result lies in `text`: the byte range
// [first, second) (first == second == text.size() for a blank text).
std::pair<std::size_t, std::size_t> trimmed_range(std::string_view text) noexcept;

// The pieces between runs of white space, in order; no empty pieces.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace quorvel::text
