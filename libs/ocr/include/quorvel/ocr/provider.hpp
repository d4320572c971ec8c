// OcrProvider: the one way the desktop program turns page images into text
// with word boxes. Every call is synchronous and blocks its (pool) thread;
// a provider keeps no state between calls and may be called from several
// threads at once, so create one per job:
//
//   auto provider = quorvel::ocr::default_ocr_provider();
//   auto doc = provider->ocr_image_bytes(png.bytes());
//   if (!doc) return fail(doc.error().message());
//
// The pages of one document go through an image session instead, one per
// thread: the sidecar's keeps one recogniser running for all of them.
//
//   auto session = provider->open_image_session();
//   for (const auto& png : pages) auto doc = session->ocr_image_bytes(png.bytes());
#pragma once

#include "quorvel/ocr/error.hpp"
#include "quorvel/ocr/records.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

namespace quorvel::ocr {

// Images recognised one after another, by one thread at a time. Each answer
// is what OcrProvider::ocr_image_bytes gives for the same image. After a
// failure the next call starts afresh.
class OcrImageSession {
 public:
  virtual ~OcrImageSession() = default;
  virtual std::expected<OcrDocument, OcrError> ocr_image_bytes(std::span<const std::uint8_t> image) = 0;
};

class OcrProvider {
 public:
  virtual ~OcrProvider() = default;

  // A whole PDF; with `force_ocr` every page is recognised, otherwise only
  // pages with too little native text.
  virtual std::expected<OcrDocument, OcrError> ocr_pdf_bytes(std::span<const std::uint8_t> pdf,
                                                             bool force_ocr) const = 0;
  // One image file (PNG, JPEG, TIFF); the document has exactly one page.
  virtual std::expected<OcrDocument, OcrError> ocr_image_bytes(
      std::span<const std::uint8_t> image) const = 0;
  // A session for many images; this one makes one ocr_image_bytes call per
  // image. Opening starts nothing: the first image does.
  virtual std::unique_ptr<OcrImageSession> open_image_session() const;
  // Always en, fr, nl, de in that order, each with its availability.
  virtual std::expected<std::vector<OcrLanguageStatus>, OcrError> list_available_ocr_languages()
      const = 0;
};

// A new instance of the only implementation, the sidecar provider.
std::unique_ptr<OcrProvider> default_ocr_provider();

}  // namespace quorvel::ocr
