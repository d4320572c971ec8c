// The words of an alias key, which normalize_alias joined with single
// blanks, and zeroing of the strings that hold keys and originals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::vault {

// The pieces of an alias key between its single blanks.
std::vector<std::string_view> key_words(std::string_view key);

// Zeroes a string's whole storage and empties it. The allocation stays with
// the string (and is released by its owner), so nothing readable is left.
void zero_string(std::string& s) noexcept;

}  // namespace quorvel::vault
