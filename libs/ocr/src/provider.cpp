#include "quorvel/ocr/provider.hpp"

#include "quorvel/ocr/sidecar_provider.hpp"

namespace quorvel::ocr {

std::unique_ptr<OcrProvider> default_ocr_provider() {
  return std::make_unique<SidecarOcrProvider>();
}

}  // namespace quorvel::ocr
