// The object-level half of the leak audit: document information, the
// catalog's XMP stream, page annotations and page content streams, read
// with qpdf. Source labels start with "qpdf".
#pragma once

#include "quorvel/pdf/leak_audit_report.hpp"
#include "quorvel/pdf/needles.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace quorvel::pdf::audit {

struct ObjectAuditLimits {
  // Decompressed bytes read from one page's content streams, or from the
  // XMP stream; past it the stream counts as unreadable.
  std::size_t max_stream_bytes = std::size_t{256} << 20;
};

struct ObjectAuditOutcome {
  std::vector<LeakFinding> findings;
  std::size_t page_count = 0;  // pages in qpdf's page list
};

// Appends the checked items "PDF /Info metadata dictionary", "XMP /Metadata
// XML streams" and "Page /Annots annotations" as it reaches them. The error
// is the text after "Post-export leak audit error: ".
std::expected<ObjectAuditOutcome, std::string> audit_pdf_objects(std::span<const std::uint8_t> pdf,
                                                                 std::span<const Needle> needles,
                                                                 std::vector<std::string>& checked_items,
                                                                 const ObjectAuditLimits& limits = {});

// Bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_with_replacement(std::string_view bytes);

// A PDF text string as UTF-8: UTF-16 with a byte-order mark decoded, a
// UTF-8 byte-order mark dropped, valid UTF-8 kept, anything else read as
// PDFDocEncoding.
std::string decode_pdf_text_string(const std::string& bytes);

}  // namespace quorvel::pdf::audit
