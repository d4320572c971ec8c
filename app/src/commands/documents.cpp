#include "documents.hpp"

#include <quorvel/ocr/provider.hpp>

// The document components are built by their own folders; a build without
// one answers its commands with a clear text instead of failing to link.
#if __has_include(<quorvel/ingest/ingest.hpp>)
#include <quorvel/ingest/ingest.hpp>
#define QUORVEL_HAVE_INGEST 1
#endif
#if __has_include(<quorvel/ingest/docx.hpp>)
#include <quorvel/ingest/docx.hpp>
#define QUORVEL_HAVE_DOCX 1
#endif
#if __has_include(<quorvel/pdf/extract.hpp>)
#include <quorvel/pdf/extract.hpp>
#define QUORVEL_HAVE_EXTRACT 1
#endif
#if __has_include(<quorvel/pdf/text_pdf.hpp>)
#include <quorvel/pdf/text_pdf.hpp>
#define QUORVEL_HAVE_TEXT_PDF 1
#endif
#if __has_include(<quorvel/pdf/burn_in.hpp>)
#include <quorvel/pdf/burn_in.hpp>
#include <quorvel/pdf/leak_audit.hpp>
#include <quorvel/pdf/leak_audit_json.hpp>
#define QUORVEL_HAVE_REDACTION 1
#endif

namespace quorvel::app::commands {

namespace {

[[maybe_unused]] std::string unavailable(std::string_view what) {
  return std::string(what) + " is not available in this build of Quorvel";
}

}  // namespace

std::expected<IngestedFile, std::string> ingest_document(const std::filesystem::path& path) {
#ifdef QUORVEL_HAVE_INGEST
  auto provider = ocr::default_ocr_provider();
  auto document = ingest::ingest_file(path, *provider);
  if (!document) return std::unexpected(document.error().message());
  IngestedFile out;
  out.text = WipedBuffer::from(document->text.view());
  if (document->page_count) out.page_count = *document->page_count;
  if (document->original_bytes) out.original_bytes = *document->original_bytes;
  out.pages = document->pages;
  out.ocr_used = document->ocr_used;
  return out;
#else
  (void)path;
  return std::unexpected(unavailable("Reading documents"));
#endif
}

std::expected<ocr::OcrDocument, std::string> extract_pdf(std::span<const std::uint8_t> pdf) {
#ifdef QUORVEL_HAVE_EXTRACT
  auto provider = ocr::default_ocr_provider();
  auto document = pdf::extract::extract_pdf_document(pdf, *provider);
  if (!document) return std::unexpected(document.error().message());
  return std::move(*document);
#else
  (void)pdf;
  return std::unexpected(unavailable("Reading PDF files"));
#endif
}

std::expected<WipedBuffer, std::string> make_docx(std::string_view text) {
#ifdef QUORVEL_HAVE_DOCX
  auto docx = ingest::export_clean_docx(text);
  if (!docx) return std::unexpected(docx.error().message());
  return std::move(*docx);
#else
  (void)text;
  return std::unexpected(unavailable("DOCX export"));
#endif
}

std::expected<WipedBuffer, std::string> make_text_pdf(std::string_view text, TextPdf kind) {
#ifdef QUORVEL_HAVE_TEXT_PDF
  switch (kind) {
    case TextPdf::Clean:
      return pdf::clean_text::generate_clean_pdf(text);
    case TextPdf::CleanWithoutInfo:
      return pdf::clean_text::generate_clean_pdf_without_info(text);
    case TextPdf::Restored:
      return pdf::clean_text::generate_restored_pdf(text);
  }
  return std::unexpected(unavailable("PDF export"));
#else
  (void)text;
  (void)kind;
  return std::unexpected(unavailable("PDF export"));
#endif
}

std::expected<WipedBuffer, std::string> burn_in(std::span<const std::uint8_t> pdf, std::span<const std::string> terms,
                                                std::span<const ocr::OcrPage> pages, std::uint16_t dpi) {
#ifdef QUORVEL_HAVE_REDACTION
  auto out = pdf::burn_in::burn_in_redact_pdf(pdf, terms, pages, {}, dpi);
  if (!out) return std::unexpected(out.error().message());
  return std::move(*out);
#else
  (void)pdf;
  (void)terms;
  (void)pages;
  (void)dpi;
  return std::unexpected(unavailable("Redacted PDF export"));
#endif
}

std::expected<AuditOutcome, std::string> audit(std::span<const std::uint8_t> pdf, std::span<const std::string> terms) {
#ifdef QUORVEL_HAVE_REDACTION
  auto report = pdf::audit::verify_pdf_no_leaks(pdf, terms);
  if (!report) return std::unexpected(report.error().message());
  AuditOutcome out;
  out.passed = report->passed;
  for (const pdf::LeakFinding& finding : report->findings) out.finding_details.push_back(finding.detail);
  out.report = pdf::leak_audit_report_json(*report);
  return out;
#else
  (void)pdf;
  (void)terms;
  // Fail closed: an export that cannot be audited is not written.
  return std::unexpected(unavailable("The leak audit"));
#endif
}

}  // namespace quorvel::app::commands
