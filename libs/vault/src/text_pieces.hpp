// White-space trimming and splitting by the Unicode White_Space property,
// shared by the alias keys and the ingest.
#pragma once

#include <string_view>
#include <vector>

namespace quorvel::vault {

std::string_view trim_white_space(std::string_view text) noexcept;
// The pieces between runs of white space; no empty pieces.
std::vector<std::string_view> split_at_white_space(std::string_view text);
// The pieces of an alias key between its single blanks.
std::vector<std::string_view> key_words(std::string_view key);

}  // namespace quorvel::vault
