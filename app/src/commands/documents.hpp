// The document services the file scrubs and exports use (ingest, PDF
// extraction, typesetting, DOCX) behind one small
// interface of plain values. Each returns the display text of its
// component's error.
#pragma once

#include <quorvel/base/json.hpp>
#include <quorvel/base/wiped_buffer.hpp>
#include <quorvel/ocr/records.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::app::commands {

struct IngestedFile {
  WipedBuffer text;
  std::optional<std::uint64_t> page_count;
  std::optional<WipedBuffer> original_bytes;  // PDFs only
  std::vector<ocr::OcrPage> pages;
  bool ocr_used = false;
};

// Any supported file by its extension, with a new default OCR provider.
std::expected<IngestedFile, std::string> ingest_document(const std::filesystem::path& path);

// A PDF's bytes, read as documents are read (a regular file of at most the
// document size limit). The error is "Failed to read PDF: {}" with the reason.
std::expected<WipedBuffer, std::string> read_pdf_file(const std::filesystem::path& path);

// Text and word boxes of PDF bytes, OCR where a page needs it.
std::expected<ocr::OcrDocument, std::string> extract_pdf(std::span<const std::uint8_t> pdf);

std::expected<WipedBuffer, std::string> make_docx(std::string_view text);

enum class TextPdf { Clean, CleanWithoutInfo, Restored };
std::expected<WipedBuffer, std::string> make_text_pdf(std::string_view text, TextPdf kind);

}  // namespace quorvel::app::commands
