// The kind of an input file, decided by its name's extension alone (ASCII
// letters lower-cased), never by its contents.
//
//   detect_source_kind("REPORT.PDF")      -> SourceKind::Pdf
//   detect_source_kind("archive.tar.gz")  -> IngestError "unsupported file format: gz"
//   detect_source_kind(".md")             -> IngestError "unsupported file format: " (no extension)
#pragma once

#include "quorvel/ingest/error.hpp"

#include <expected>
#include <filesystem>
#include <string_view>

namespace quorvel::ingest {

enum class SourceKind {
  Pdf,        // pdf
  Image,      // png, jpg, jpeg, tif, tiff
  Docx,       // docx
  Markdown,   // md, markdown
  PlainText,  // txt, text, csv, log
};

std::expected<SourceKind, IngestError> detect_source_kind(const std::filesystem::path& path);

// "Pdf", "Image", "Docx", "Markdown", "PlainText"
std::string_view source_kind_name(SourceKind kind);

}  // namespace quorvel::ingest
