// Internal to quorvel_text and its tests.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::text::detail {

// fold_ascii computed over the whole text in one go, without the
// character-by-character shortcut: the reference the shortcut must equal.
std::string fold_ascii_whole_text(std::string_view text);

}  // namespace quorvel::text::detail
