// An OcrProvider for tests: answers each image with the text a callback
// chooses from the decoded picture, and records the calls and the image
// sessions opened. Safe to call from several threads, as the recognition
// workers do.
#pragma once

#include <quorvel/image/image.hpp>
#include <quorvel/ocr/provider.hpp>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel::pdf::testing {

class PictureOcr final : public ocr::OcrProvider {
 public:
  // The recognised text for a picture, or an error text.
  using Answer = std::function<std::expected<std::string, std::string>(const image::Image&)>;

  explicit PictureOcr(Answer answer) : answer_(std::move(answer)) {}

  std::expected<ocr::OcrDocument, ocr::OcrError> ocr_pdf_bytes(std::span<const std::uint8_t>, bool) const override {
    return std::unexpected(ocr::OcrError::execution("not used"));
  }
  std::expected<ocr::OcrDocument, ocr::OcrError> ocr_image_bytes(std::span<const std::uint8_t> png) const override {
    auto picture = image::decode_png_rgba(png);
    if (!picture) return std::unexpected(ocr::OcrError::execution("fake: " + picture.error()));
    auto text = answer_(*picture);
    {
      std::lock_guard lock(mutex_);
      ++calls_;
    }
    if (!text) return std::unexpected(ocr::OcrError::execution(text.error()));
    ocr::OcrDocument doc;
    doc.pages.push_back({1, *text, static_cast<float>(picture->width()), static_cast<float>(picture->height()), {},
                         "vision-ocr"});
    doc.combined_text = *text;
    doc.page_count = 1;
    doc.ocr_used = true;
    return doc;
  }
  std::expected<std::vector<ocr::OcrLanguageStatus>, ocr::OcrError> list_available_ocr_languages() const override {
    return std::vector<ocr::OcrLanguageStatus>{};
  }
  std::unique_ptr<ocr::OcrImageSession> open_image_session() const override {
    {
      std::lock_guard lock(mutex_);
      ++sessions_;
    }
    return OcrProvider::open_image_session();
  }

  [[nodiscard]] int calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  [[nodiscard]] int sessions() const {
    std::lock_guard lock(mutex_);
    return sessions_;
  }

 private:
  Answer answer_;
  mutable std::mutex mutex_;
  mutable int calls_ = 0;
  mutable int sessions_ = 0;
};

}  // namespace quorvel::pdf::testing
