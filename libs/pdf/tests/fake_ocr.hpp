// An OCR provider for tests: answers each page image with the next scripted
// result and remembers the images it was given. The answers go out in the
// order of the calls: extract with one OCR worker where the order matters.
#pragma once

#include <quorvel/ocr/provider.hpp>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace quorvel::pdf::testing {

class ScriptedOcr : public ocr::OcrProvider {
 public:
  using Answer = std::expected<ocr::OcrDocument, ocr::OcrError>;

  // A one-page result with `text` and one word per line of it.
  static Answer page(std::string text, std::vector<ocr::OcrWord> words = {}) {
    ocr::OcrDocument doc;
    ocr::OcrPage p;
    p.page = 1;
    p.text = text;
    p.mode = "vision-ocr";
    p.words = std::move(words);
    doc.pages.push_back(std::move(p));
    doc.combined_text = std::move(text);
    doc.page_count = 1;
    doc.ocr_used = true;
    return doc;
  }

  void then(Answer answer) { answers_.push_back(std::move(answer)); }

  std::expected<ocr::OcrDocument, ocr::OcrError> ocr_pdf_bytes(std::span<const std::uint8_t>, bool) const override {
    return std::unexpected(ocr::OcrError::execution("not used"));
  }
  std::expected<ocr::OcrDocument, ocr::OcrError> ocr_image_bytes(std::span<const std::uint8_t> image) const override {
    std::lock_guard lock(mutex_);
    images.emplace_back(image.begin(), image.end());
    if (answers_.empty()) return page("");
    Answer a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }
  std::expected<std::vector<ocr::OcrLanguageStatus>, ocr::OcrError> list_available_ocr_languages() const override {
    return std::vector<ocr::OcrLanguageStatus>{};
  }

  mutable std::vector<std::vector<std::uint8_t>> images;

 private:
  mutable std::deque<Answer> answers_;
  mutable std::mutex mutex_;
};

}  // namespace quorvel::pdf::testing
