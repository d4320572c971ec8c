// The words of an alias key, which normalize_alias joined with single blanks.
#pragma once

#include <string_view>
#include <vector>

namespace quorvel::vault {

// The pieces of an alias key between its single blanks.
std::vector<std::string_view> key_words(std::string_view key);

}  // namespace quorvel::vault
