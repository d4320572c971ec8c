/*
 * Wraps the ingest, OCR, PDF and DOCX components for the commands and flattens their errors to
 * plain text. Reading functions bring a document in, as a path or as bytes, and the make functions
 * turn text into the bytes of a new file. Nothing is written to disk here and no state is kept
 * between calls; the recognizing functions create a provider per call.
 */
#include "documents.hpp"

#include <quorvel/base/file.hpp>

#include <quorvel/ingest/docx.hpp>
#include <quorvel/ingest/ingest.hpp>
#include <quorvel/ocr/provider.hpp>
#include <quorvel/pdf/extract.hpp>
#include <quorvel/pdf/text_pdf.hpp>

namespace quorvel::app::commands {

std::expected<IngestedFile, std::string> ingest_document(const std::filesystem::path& path) {
  auto provider = ocr::default_ocr_provider();
  // A dropped PDF may be exported redacted: its text layers are checked
  // against recognition, as quorvel-doc redact does.
  auto document = ingest::ingest_file(path, *provider, {.verify_pdf_text_layer = true});
  if (!document) return std::unexpected(document.error().message());
  IngestedFile out;
  // The text moves on in a wiped buffer of its own, separate from the ingest result.
  out.text = WipedBuffer::from(document->text.view());
  // Page count and original bytes stay empty when ingest did not supply them, so callers must test
  // before use.
  if (document->page_count) out.page_count = *document->page_count;
  if (document->original_bytes) out.original_bytes = *document->original_bytes;
  out.pages = document->pages;
  out.ocr_used = document->ocr_used;
  return out;
}

std::expected<WipedBuffer, std::string> read_pdf_file(const std::filesystem::path& path) {
  // The size limit is the one ingest defines, so both ways of reading a document agree on what is
  // too large.
  auto bytes = read_whole_file(path, ingest::kMaxDocumentBytes);
  if (!bytes) return std::unexpected("Failed to read PDF: " + bytes.error().message());
  return std::move(*bytes);
}

std::expected<ocr::OcrDocument, std::string> extract_pdf(std::span<const std::uint8_t> pdf) {
  auto provider = ocr::default_ocr_provider();
  // What the PDF scrub reads is what the redacted export burns in: every
  // text layer is checked against recognition, as quorvel-doc redact does.
  auto document = pdf::extract::extract_pdf_document(pdf, *provider, {.verify_text_layer = true});
  if (!document) return std::unexpected(document.error().message());
  return std::move(*document);
}

std::expected<WipedBuffer, std::string> make_docx(std::string_view text) {
  auto docx = ingest::export_clean_docx(text);
  if (!docx) return std::unexpected(docx.error().message());
  return std::move(*docx);
}

std::expected<WipedBuffer, std::string> make_text_pdf(std::string_view text, TextPdf kind) {
  // There is no default case, so compilers that check enum switches can point out a form added
  // later without a case.
  switch (kind) {
    case TextPdf::Clean:
      return pdf::clean_text::generate_clean_pdf(text);
    case TextPdf::CleanWithoutInfo:
      return pdf::clean_text::generate_clean_pdf_without_info(text);
    case TextPdf::Restored:
      return pdf::clean_text::generate_restored_pdf(text);
  }
  // Reached only when kind holds a value outside the three cases above.
  return std::unexpected(std::string("unknown text PDF form"));
}

}  // namespace quorvel::app::commands
