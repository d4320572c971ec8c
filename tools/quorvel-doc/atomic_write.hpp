// Writing an output file so that a failure leaves nothing behind: the bytes
// go to a temporary file in the destination's folder, which is renamed over
// the destination only once everything is written and flushed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::tools::doc {

// Nothing on success, else the error line's text ("cannot write OUT: ...").
std::optional<std::string> write_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace quorvel::tools::doc
