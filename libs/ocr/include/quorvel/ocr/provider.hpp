// OcrProvider: the one way the desktop program turns page images into text
// with word boxes. Every call is synchronous and blocks its (pool) thread;
// a provider keeps no state between calls, so create one per job:
//
//   auto provider = quorvel::ocr::default_ocr_provider();
//   auto doc = provider->ocr_image_bytes(png.bytes());
//   if (!doc) return fail(doc.error().message());
#pragma once

#include "quorvel/ocr/error.hpp"
#include "quorvel/ocr/records.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

namespace quorvel::ocr {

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
  // Always en, fr, nl, de in that order, each with its availability.
  virtual std::expected<std::vector<OcrLanguageStatus>, OcrError> list_available_ocr_languages()
      const = 0;
};

// A new instance of the only implementation, the sidecar provider.
std::unique_ptr<OcrProvider> default_ocr_provider();

}  // namespace quorvel::ocr
