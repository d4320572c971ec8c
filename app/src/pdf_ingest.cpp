/*
 * Reads a PDF into a buffer, extracts its document, and wipes the buffer before returning, whether
 * or not the extraction succeeded.
 */
#include <quorvel/app/pdf_ingest.hpp>

#include "commands/documents.hpp"

namespace quorvel::app::pdf_ingest {

std::expected<ocr::OcrDocument, std::string> extract_pdf_text(const std::filesystem::path& path) {
  auto bytes = commands::read_pdf_file(path);
  if (!bytes) return std::unexpected(bytes.error());
  auto document = commands::extract_pdf(bytes->bytes());
  bytes->wipe();
  return document;
}

}  // namespace quorvel::app::pdf_ingest
