#include "image_decode.hpp"
#include "modes.hpp"

namespace quorvel_ocr {

std::expected<OcrOutput, SidecarError> run_image_mode(std::span<const std::uint8_t> input, Recognizer& recognizer) {
  std::optional<Bitmap> image = decode_image(input);
  if (!image) return std::unexpected(SidecarError::unreadable_image());
  auto recognised = recognizer.recognize(image->view(), /*dpi=*/0);
  if (!recognised) return std::unexpected(recognised.error());

  PageResult page;
  page.page = 1;
  page.mode = "vision-ocr";
  page.text = std::move(recognised->text);
  page.width_pt = image->width();
  page.height_pt = image->height();
  page.words = std::move(recognised->words);

  OcrOutput out;
  out.page_count = 1;
  out.ocr_used = true;
  out.combined_text = page.text;
  out.pages.push_back(std::move(page));
  return out;
}

}  // namespace quorvel_ocr
