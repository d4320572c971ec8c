/*
 * Turns a file or a buffer of bytes into an IngestedDocument. ingest_file picks the kind from the
 * name, reads the file under the size cap and hands the bytes to ingest_bytes, which switches on
 * the kind to decode, unpack, recognise or extract. On success the input buffer is moved into the
 * result for text and PDF and wiped for DOCX and images, while text that arrives in plain strings
 * is copied into a wiped buffer and then zeroed.
 */
#include "quorvel/ingest/ingest.hpp"

#include "quorvel/ingest/docx.hpp"
#include "pdf_ingest.hpp"
#include "utf8_check.hpp"

#include <quorvel/base/file.hpp>

#include <algorithm>

namespace quorvel::ingest {
namespace {

std::expected<WipedBuffer, IngestError> read_document(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path, kMaxDocumentBytes);
  if (bytes) return std::move(*bytes);
  // Only the size failure keeps a kind of its own, with the limit as its detail; every other read
  // failure becomes Io.
  if (bytes.error().kind == FileReadError::Kind::TooLarge) {
    return std::unexpected(IngestError::too_large(size_text(bytes.error().limit)));
  }
  return std::unexpected(IngestError::io(bytes.error().message()));
}

// Best effort for text that arrives in plain strings from other components.
void zero_string(std::string& s) noexcept {
  // Zeroed before clear, which sets the length to 0 but need not erase the characters.
  secure_zero(s.data(), s.size());
  s.clear();
}

}  // namespace

void IngestedDocument::wipe() noexcept {
  text.wipe();
  pages.clear();
  pages.shrink_to_fit();
  if (original_bytes) {
    original_bytes->wipe();
    original_bytes.reset();
  }
}

std::expected<IngestedDocument, IngestError> ingest_file(const std::filesystem::path& path,
                                                         const ocr::OcrProvider& provider,
                                                         const IngestOptions& options) {
  // Settled before the read, so a file with an unsupported extension is never read.
  auto kind = detect_source_kind(path);
  if (!kind) return std::unexpected(kind.error());
  auto bytes = read_document(path);
  if (!bytes) return std::unexpected(bytes.error());
  return ingest_bytes(std::move(*bytes), *kind, provider, options);
}

std::expected<IngestedDocument, IngestError> ingest_bytes(WipedBuffer bytes, SourceKind kind,
                                                          const ocr::OcrProvider& provider,
                                                          const IngestOptions& options) {
  IngestedDocument doc;
  doc.source_kind = kind;
  switch (kind) {
    case SourceKind::Markdown:
    case SourceKind::PlainText: {
      if (auto bad = utf8_error(bytes.view())) return std::unexpected(IngestError::invalid_utf8(*bad));
      doc.text = std::move(bytes);  // the decoded text is the bytes themselves
      return doc;
    }
    case SourceKind::Docx: {
      auto text = extract_docx_text(bytes.bytes());
      // Wiped before the result is checked, so success and failure both pass through it.
      bytes.wipe();
      if (!text) return std::unexpected(text.error());
      doc.text = std::move(*text);
      return doc;
    }
    case SourceKind::Image: {
      auto result = provider.ocr_image_bytes(bytes.bytes());
      bytes.wipe();
      if (!result) return std::unexpected(IngestError::ocr(result.error().message()));
      doc.text = WipedBuffer::from(result->combined_text);
      zero_string(result->combined_text);
      // Every frame of a multi-page image (a scanned TIFF) is a page.
      doc.page_count = std::max<std::size_t>(result->page_count, 1);
      doc.pages = std::move(result->pages);
      doc.ocr_used = true;
      return doc;
    }
    case SourceKind::Pdf: {
      // The bytes are only lent here, so that on success they can be moved into original_bytes
      // below.
      auto result = extract_pdf(bytes, provider, options.verify_pdf_text_layer);
      if (!result) {
        bytes.wipe();
        return std::unexpected(IngestError::ocr(std::move(result.error())));
      }
      doc.text = WipedBuffer::from(result->combined_text);
      zero_string(result->combined_text);
      doc.page_count = result->page_count;
      doc.pages = std::move(result->pages);
      doc.ocr_used = result->ocr_used;
      doc.original_bytes = std::move(bytes);
      return doc;
    }
  }
  // Reached only for a kind value outside the enumeration.
  bytes.wipe();
  return std::unexpected(IngestError::unsupported_format(""));
}

}  // namespace quorvel::ingest
