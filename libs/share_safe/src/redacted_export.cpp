/*
 * Runs make, audit and write in that order and stops at the first that fails, naming the step in
 * the error. The PDF stays in one wiped buffer throughout, so the bytes audited are the bytes
 * written. An audit that finds something is not an error: the caller gets its report as a value,
 * and the destination is not touched.
 */
#include "quorvel/share_safe/redacted_export.hpp"

#include "quorvel/share_safe/identifier_check.hpp"

#include <quorvel/base/file.hpp>
#include <quorvel/base/wiped_buffer.hpp>
#include <quorvel/pdf/burn_in.hpp>
#include <quorvel/pdf/leak_audit.hpp>
#include <quorvel/pdf/text_pdf.hpp>

namespace quorvel::share_safe {
namespace {

ExportError pdf_failure(ExportError::Stage stage, pdf::PdfError error) {
  // Braced initializers are evaluated left to right, so the message is read before error is moved
  // from.
  ExportError out{stage, error.message(), std::move(error)};
  return out;
}

std::expected<WipedBuffer, ExportError> make_pdf(const ExportSource& source, const SessionTexts& texts) {
  // A document takes precedence: when one is given, clean_text is ignored even if it is set.
  if (!source.document.empty()) {
    auto burned = pdf::burn_in::burn_in_redact_pdf(source.document, texts.terms, source.ocr_pages, {}, source.dpi);
    if (!burned) return std::unexpected(pdf_failure(ExportError::Stage::Make, std::move(burned.error())));
    return std::move(*burned);
  }
  // Without document information: the audit would report any title.
  auto typeset = pdf::clean_text::generate_clean_pdf_without_info(source.clean_text);
  if (!typeset) return std::unexpected(ExportError{ExportError::Stage::Make, std::move(typeset.error()), std::nullopt});
  return std::move(*typeset);
}

}  // namespace

std::expected<RedactedExport, ExportError> export_redacted_pdf(const ExportSource& source, const SessionTexts& texts,
                                                               const core::ScrubOptions& options,
                                                               const std::filesystem::path& destination) {
  auto made = make_pdf(source, texts);
  if (!made) return std::unexpected(std::move(made.error()));

  pdf::audit::AuditOptions audit_options;
  audit_options.ocr_workers = source.ocr_workers;
  audit_options.identifiers = identifier_detector(options, texts);
  // Owns the default provider until this function returns, since provider itself is only a
  // borrowed pointer.
  std::unique_ptr<ocr::OcrProvider> default_ocr;
  const ocr::OcrProvider* provider = source.ocr;
  if (provider == nullptr) {
    default_ocr = ocr::default_ocr_provider();
    provider = default_ocr.get();
  }
  auto report = pdf::audit::verify_pdf_no_leaks_with_ocr(made->bytes(), texts.terms, *provider, audit_options);
  if (!report) return std::unexpected(pdf_failure(ExportError::Stage::Audit, std::move(report.error())));

  RedactedExport out;
  out.report = std::move(*report);
  // A refusal returns before the write, with bytes_written still 0.
  if (!out.report.passed) return out;
  if (auto written = write_file_atomically(destination, made->view()); !written)
    return std::unexpected(ExportError{ExportError::Stage::Write, written.error().message(), std::nullopt});
  out.bytes_written = made->size();
  return out;
}

}  // namespace quorvel::share_safe
