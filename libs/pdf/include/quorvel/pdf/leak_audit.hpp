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
// Rendered pages are recognised several at once, by the scheduler text
// extraction uses (up to `ocr_workers` threads, as the cores and memory
// allow when 0, a bounded number of page images alive); findings come in
// page order whatever the order the pages finish in. A page that renders as
// one flat colour has nothing readable and is not recognised.
//
// Terms only find what the scrub already knew. With `identifiers` set, the
// audit also hands every final page's text layer and recognised text to
// that detector, and each identifier it reports becomes a finding worded
// without the identifier ("Detected NISS readable on page 2"); every page
// that shows anything is then recognised, terms or not.
#pragma once

#include "quorvel/pdf/error.hpp"
#include "quorvel/pdf/leak_audit_report.hpp"
#include "quorvel/pdf/needles.hpp"

#include <quorvel/base/result.hpp>
#include <quorvel/ocr/provider.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::pdf::audit {

// The kind names of the identifiers readable in a text that must not be
// there, in text order (repeats allowed). The audit calls it from several
// threads at once. An error means the text could not be checked: the audit
// then fails. Neither the answer nor the error may hold any of the text.
using IdentifierDetector = std::function<std::expected<std::vector<std::string>, std::string>(std::string_view text)>;

struct AuditOptions {
  std::size_t ocr_workers = 0;          // 0: as the cores and the memory allow
  IdentifierDetector identifiers = {};  // empty: the terms alone
};

// With the default OCR provider.
Result<LeakAuditReport, PdfError> verify_pdf_no_leaks(std::span<const std::uint8_t> pdf,
                                                      std::span<const std::string> terms,
                                                      const AuditOptions& options = {});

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

// Kinds already reported for one page, so that a kind read by the text
// layer, upright and turned is one finding.
using IdentifierSeen = std::set<std::string, std::less<>>;

// Runs the detector over one text of `page` and adds "Detected {kind}
// readable on page {n}" under `source` for each kind not yet seen. Returns
// whether it added a finding; a detector failure is a LeakAudit error.
Result<bool, PdfError> check_text_for_identifiers(std::string_view text, std::size_t page, std::string_view source,
                                                  const IdentifierDetector& identifiers, IdentifierSeen& seen,
                                                  std::vector<LeakFinding>& findings);

// Number of characters that are not Unicode White_Space.
std::size_t visible_char_count(std::string_view text);

}  // namespace quorvel::pdf::audit
