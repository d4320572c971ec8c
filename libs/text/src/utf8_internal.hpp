// Internal UTF-8 helpers shared by the modules of this library.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel::text::detail {

// Size of the well-formed sequence starting at `pos` (pos < text.size()),
// or 0 when the bytes there are not well-formed UTF-8.
std::size_t valid_sequence_size(std::string_view text, std::size_t pos) noexcept;

}  // namespace quorvel::text::detail
