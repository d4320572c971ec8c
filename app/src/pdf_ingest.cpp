#include <quorvel/app/pdf_ingest.hpp>
#include <quorvel/app/read_file.hpp>

#include "commands/documents.hpp"

namespace quorvel::app::pdf_ingest {

std::expected<ocr::OcrDocument, std::string> extract_pdf_text(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::unexpected("Failed to read PDF: " + bytes.error());
  auto document = commands::extract_pdf(bytes->bytes());
  bytes->wipe();
  return document;
}

}  // namespace quorvel::app::pdf_ingest
