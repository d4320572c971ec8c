// Document ingest: one input file becomes one IngestedDocument, the plain
// text the scrub works on plus, for a PDF, the file's own bytes and the pages
// with word boxes that burn-in redaction needs later.
//
//   auto provider = quorvel::ocr::default_ocr_provider();
//   auto doc = quorvel::ingest::ingest_file(path, *provider);
//   if (!doc) return fail(doc.error().message());
//   scrub(doc->text.view());
//
// Text and Markdown are decoded as UTF-8 exactly as stored (a byte-order
// mark and CR LF line ends stay); PDFs go through text extraction with its
// OCR fallback; images through the OCR provider; DOCX files are unpacked here
// (see docx.hpp). Everything runs synchronously on the calling thread.
//
// Files are read only when they are regular files (a FIFO or a device under
// a document's name fails at once instead of blocking) of at most
// kMaxDocumentBytes; a larger one fails with "file too large (more than
// 256 MiB)" before a byte of it is read.
//
// The document's text and bytes live in wiped buffers: they are zeroed when
// the document is released or wiped, and the input bytes are zeroed whether
// the ingest succeeds or fails.
#pragma once

#include "quorvel/base/file.hpp"
#include "quorvel/base/wiped_buffer.hpp"
#include "quorvel/ingest/error.hpp"
#include "quorvel/ingest/source_kind.hpp"
#include "quorvel/ocr/provider.hpp"
#include "quorvel/ocr/records.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

namespace quorvel::ingest {

// The largest input file read: far above any text or office document a
// person writes, small enough that a hostile file cannot exhaust memory.
inline constexpr std::uint64_t kMaxDocumentBytes = mebibytes(256);

struct IngestedDocument {
  std::optional<std::size_t> page_count;   // PDF: from extraction; image: its frames; otherwise none
  WipedBuffer text;                        // the document's whole text
  std::vector<ocr::OcrPage> pages;         // PDF: extraction's pages; image: one OCR page a frame
  std::optional<WipedBuffer> original_bytes;  // PDF only: the file's bytes, for burn-in
  bool ocr_used = false;                   // PDF: extraction's flag; image: true
  SourceKind source_kind = SourceKind::PlainText;

  // Zeroes the text and the original bytes and releases everything.
  void wipe() noexcept;
};

struct IngestOptions {
  // PDF: check every digital page's text layer against recognition and read
  // the pages whose layer disagrees from their pixels (see
  // pdf::extract::ExtractOptions). For documents that may be exported
  // redacted.
  bool verify_pdf_text_layer = false;
};

std::expected<IngestedDocument, IngestError> ingest_file(const std::filesystem::path& path,
                                                         const ocr::OcrProvider& provider,
                                                         const IngestOptions& options = {});

// Takes ownership of the file's bytes; for a PDF they become `original_bytes`.
std::expected<IngestedDocument, IngestError> ingest_bytes(WipedBuffer bytes, SourceKind kind,
                                                          const ocr::OcrProvider& provider,
                                                          const IngestOptions& options = {});

}  // namespace quorvel::ingest
