// The redacted export of Share Safe Mode as one call, the same for the
// desktop program and `quorvel-doc redact`: make the PDF (the source
// document burned in, or without one the clean text typeset), audit it for
// the session's terms and, with the session's rules, for any direct
// identifier still readable, and write it to the destination only when it
// passed.
//
//   auto texts = share_safe::session_texts(source_text, spans);
//   share_safe::ExportSource source{.document = pdf_bytes, .ocr_pages = pages, .dpi = 200};
//   auto done = share_safe::export_redacted_pdf(source, texts, scrub_options, out_path);
//   if (!done) fail(done.error().message);                  // nothing written
//   else if (!done->report.passed) refuse(done->report);     // nothing written
//   else report(done->bytes_written, done->report);
//
// The file is written atomically (quorvel/base/file.hpp: a temporary file
// in the destination's folder, flushed to disk, renamed over the
// destination), so a failed write leaves no partial file and an existing
// file at the destination stays as it was. The made PDF is wiped on return.
#pragma once

#include "quorvel/share_safe/session_texts.hpp"

#include <quorvel/core/types.hpp>
#include <quorvel/ocr/provider.hpp>
#include <quorvel/ocr/records.hpp>
#include <quorvel/pdf/error.hpp>
#include <quorvel/pdf/leak_audit_report.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::share_safe {

struct ExportSource {
  std::span<const std::uint8_t> document = {};   // the source PDF; empty: `clean_text` is typeset instead
  std::span<const ocr::OcrPage> ocr_pages = {};  // what extraction read of `document`
  std::string_view clean_text = {};              // read only without a document
  std::uint16_t dpi = 200;                  // burn-in resolution (limited to 150...300)
  const ocr::OcrProvider* ocr = nullptr;    // the audit's recognition; null: the default provider
  std::size_t ocr_workers = 0;              // 0: one per hardware thread
};

struct RedactedExport {
  pdf::LeakAuditReport report;     // not passed: nothing was written
  std::uint64_t bytes_written = 0;  // the PDF's size when written
};

struct ExportError {
  enum class Stage { Make, Audit, Write };
  Stage stage = Stage::Make;
  std::string message;               // the display text: the PDF error's, the typesetter's or the system's
  std::optional<pdf::PdfError> pdf;  // burn-in and audit failures
};

std::expected<RedactedExport, ExportError> export_redacted_pdf(const ExportSource& source, const SessionTexts& texts,
                                                               const core::ScrubOptions& options,
                                                               const std::filesystem::path& destination);

}  // namespace quorvel::share_safe
