// OCR of one rendered page for the leak audit, with the rotation retries.
// Needs no PDFium, so the audit runs it on the recognition workers, each
// with its own image session.
#pragma once

#include "quorvel/pdf/leak_audit.hpp"

#include <quorvel/base/wiped_buffer.hpp>

namespace quorvel::pdf::audit {

// Recognises the page upright; when that finds nothing and reads at most 29
// visible characters, turns it by 270, 90 and 180 degrees in that order,
// stopping at the first turn that finds a needle or an identifier or reads
// more. Each needle, and each identifier kind not already in `seen`, is
// reported at most once for the page.
Result<std::vector<LeakFinding>, PdfError> ocr_audit_page(const WipedBuffer& png, std::size_t page,
                                                          std::span<const Needle> needles,
                                                          ocr::OcrImageSession& ocr,
                                                          const IdentifierDetector& identifiers = {},
                                                          IdentifierSeen seen = {});

}  // namespace quorvel::pdf::audit
