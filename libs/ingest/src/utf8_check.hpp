// UTF-8 validation with a decoder's message that names the byte position:
// "invalid utf-8 sequence of 1 bytes from index 5",
// "incomplete utf-8 byte sequence from index 12".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::ingest {

// Nothing when the bytes are valid UTF-8, else the decoder's message.
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace quorvel::ingest
