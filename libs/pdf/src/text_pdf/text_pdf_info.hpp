// Rewrites the document information of a finished PDF: Cairo always stores
// its own producer and a creation date, so the file is passed through qpdf
// once more to hold exactly what we state (or nothing at all).
#pragma once

#include "quorvel/base/wiped_buffer.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::pdf::clean_text {

struct InfoEntries {
  std::string_view title;
  std::string_view producer;
};

// With `entries` the /Info dictionary becomes exactly /Title and /Producer;
// without, /Info is removed. Any /Metadata stream of the catalog is removed
// in both cases. Streams are copied as they are, never decoded.
std::expected<WipedBuffer, std::string> rewrite_document_info(const WipedBuffer& pdf,
                                                              std::optional<InfoEntries> entries);

}  // namespace quorvel::pdf::clean_text
