// The leak audit: before a redacted PDF is saved, its finished bytes are
// searched for any trace of the redacted terms and for leftover metadata,
// six ways: document information, the XMP stream, page annotations, page
// content streams (with /ActualText), the text PDFium extracts, and OCR of
// every rendered page (upright and, for pages that read as almost empty,
// turned by 270, 90 and 180 degrees).
//
//   auto report = quorvel::pdf::audit::verify_pdf_no_leaks(bytes, terms);
//   if (!report) fail(report.error().message());   // the audit could not run
//   else if (!report->passed) refuse(report->findings);  // write nothing
//
// The audit never passes a page it could not look at: a page PDFium cannot
// load and a page whose content streams cannot be read are findings.
//
// Recognition of rendered pages runs on up to `ocr_workers` threads (one
// page image in memory per worker); findings come in page order whatever
// the order the pages finish in.
#pragma once

#include "quorvel/pdf/error.hpp"
#include "quorvel/pdf/leak_audit_report.hpp"
#include "quorvel/pdf/needles.hpp"

#include <quorvel/base/result.hpp>
#include <quorvel/ocr/provider.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::pdf::audit {

struct AuditOptions {
  std::size_t ocr_workers = 0;  // 0: one per hardware thread
};

// With the default OCR provider.
Result<LeakAuditReport, PdfError> verify_pdf_no_leaks(std::span<const std::uint8_t> pdf,
                                                      std::span<const std::string> terms);

Result<LeakAuditReport, PdfError> verify_pdf_no_leaks_with_ocr(std::span<const std::uint8_t> pdf,
                                                               std::span<const std::string> terms,
                                                               const ocr::OcrProvider& provider,
                                                               const AuditOptions& options = {});

// (page number, needle index) pairs already reported by OCR.
using OcrSeen = std::set<std::pair<std::size_t, std::size_t>>;

// Looks for every needle not yet seen on `page` in a recognised text, by its
// white-space-normalised form and, for needles of more than 5 letters and
// digits, by its letters and digits alone (so "85 07 30-033 61" still
// matches). Returns true when it added a finding.
bool check_ocr_text_for_needles(std::string_view text, std::size_t page, std::uint16_t rotation,
                                std::span<const Needle> needles, OcrSeen& seen, std::vector<LeakFinding>& findings);

// Number of characters that are not Unicode White_Space.
std::size_t visible_char_count(std::string_view text);

}  // namespace quorvel::pdf::audit
