// A PDF page's own text: trimmed, and measured in user-perceived characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel_ocr {

// White space and line breaks removed from both ends.
std::string trim_white_space(std::string_view text);

// Extended grapheme clusters that are not white space (a cluster is white
// space when its first character is).
std::int64_t count_visible_characters(std::string_view text);

}  // namespace quorvel_ocr
