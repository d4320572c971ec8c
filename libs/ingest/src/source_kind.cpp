/*
 * Picks the way a file is ingested from its name alone, so the file need not exist. The extension
 * is cut off after the last dot, checked, lower-cased and looked up in a fixed table. An extension
 * that is not in the table goes into the error, in its lower-cased form.
 */
#include "quorvel/ingest/source_kind.hpp"

#include "quorvel/text/utf8.hpp"

#include <array>
#include <string>
#include <utility>

namespace quorvel::ingest {

std::expected<SourceKind, IngestError> detect_source_kind(const std::filesystem::path& path) {
  // Directories are dropped first, so a dot in a folder name is not taken for the start of the
  // extension.
  std::string name = path.filename().native();
  std::size_t dot = name.rfind('.');
  // ".md" has no extension: the part before the last dot must not be empty.
  if (dot == std::string::npos || dot == 0) return std::unexpected(IngestError::unsupported_format(""));
  std::string ext = name.substr(dot + 1);
  // The extension can end up in an error message, so one that is not valid UTF-8 is reported as
  // empty.
  if (!text::is_valid_utf8(ext)) return std::unexpected(IngestError::unsupported_format(""));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  static constexpr std::array<std::pair<std::string_view, SourceKind>, 13> table{{
      {"pdf", SourceKind::Pdf},        {"png", SourceKind::Image},      {"jpg", SourceKind::Image},
      {"jpeg", SourceKind::Image},     {"tif", SourceKind::Image},      {"tiff", SourceKind::Image},
      {"docx", SourceKind::Docx},      {"md", SourceKind::Markdown},    {"markdown", SourceKind::Markdown},
      {"txt", SourceKind::PlainText},  {"text", SourceKind::PlainText}, {"csv", SourceKind::PlainText},
      {"log", SourceKind::PlainText},
  }};
  for (const auto& [key, kind] : table)
    if (key == ext) return kind;
  return std::unexpected(IngestError::unsupported_format(std::move(ext)));
}

std::string_view source_kind_name(SourceKind kind) {
  switch (kind) {
    case SourceKind::Pdf: return "Pdf";
    case SourceKind::Image: return "Image";
    case SourceKind::Docx: return "Docx";
    case SourceKind::Markdown: return "Markdown";
    case SourceKind::PlainText: return "PlainText";
  }
  // Reached only by a value that is none of the enumerators above.
  return "PlainText";
}

}  // namespace quorvel::ingest
