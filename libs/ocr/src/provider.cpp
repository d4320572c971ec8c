/*
 * Supplies the default image session, which forwards each image to the provider's own single-image
 * call, and makes SidecarOcrProvider the default provider.
 */
#include "quorvel/ocr/provider.hpp"

#include "quorvel/ocr/sidecar_provider.hpp"

namespace quorvel::ocr {
namespace {

class CallPerImage final : public OcrImageSession {
 public:
  explicit CallPerImage(const OcrProvider& provider) : provider_(provider) {}
  std::expected<OcrDocument, OcrError> ocr_image_bytes(std::span<const std::uint8_t> image) override {
    return provider_.ocr_image_bytes(image);
  }

 private:
  // Held by reference, so the provider must outlive the session opened from it.
  const OcrProvider& provider_;
};

}  // namespace

std::unique_ptr<OcrImageSession> OcrProvider::open_image_session() const {
  return std::make_unique<CallPerImage>(*this);
}

std::unique_ptr<OcrProvider> default_ocr_provider() {
  return std::make_unique<SidecarOcrProvider>();
}

}  // namespace quorvel::ocr
