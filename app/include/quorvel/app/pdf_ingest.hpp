// The PDF reader of scrub_pdf: a file's text and word boxes, with OCR of
// the pages that need it.
//
//   auto doc = pdf_ingest::extract_pdf_text(path);
//   if (!doc) return std::unexpected(doc.error());   // "Failed to read PDF: ..." or a PDF error text
#pragma once

#include <quorvel/ocr/records.hpp>

#include <expected>
#include <filesystem>
#include <string>

namespace quorvel::app::pdf_ingest {

// Reads the whole file, extracts it with a new default OCR provider and
// wipes the bytes it read before returning.
std::expected<ocr::OcrDocument, std::string> extract_pdf_text(const std::filesystem::path& path);

}  // namespace quorvel::app::pdf_ingest
