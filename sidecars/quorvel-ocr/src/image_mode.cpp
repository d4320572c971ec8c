/*
 * Turns the bytes of one image file into page records. TIFF input is decoded and recognised frame
 * by frame, anything else as a single page, and both paths build their record through
 * recognise_page. The first failure returns its error at once, and the pages gathered until then
 * are dropped.
 */
#include "image_decode.hpp"
#include "modes.hpp"
#include "pdf_limits.hpp"

#include <string>

namespace quorvel_ocr {
namespace {

// Each page of a multi-page image is recognised, as a PDF's are: the same
// bound on their number.
constexpr std::size_t kMaxImagePages = kMaxPdfPages;

SidecarError too_many_pages() {
  return {"Image has too many pages (more than " + std::to_string(kMaxImagePages) + ")"};
}

std::expected<PageResult, SidecarError> recognise_page(const Bitmap& image, std::uint64_t number,
                                                       Recognizer& recognizer) {
  auto recognised = recognizer.recognize(image.view(), /*dpi=*/0);
  if (!recognised) return std::unexpected(recognised.error());
  PageResult page;
  page.page = number;
  page.mode = "vision-ocr";
  page.text = std::move(recognised->text);
  // For an image these fields hold pixels, despite their names: a bitmap of 1700 by 2200 gives
  // 1700 and 2200.
  page.width_pt = image.width();
  page.height_pt = image.height();
  page.words = std::move(recognised->words);
  return page;
}

}  // namespace

std::expected<OcrOutput, SidecarError> run_image_mode(std::span<const std::uint8_t> input, Recognizer& recognizer) {
  OcrOutput out;
  out.ocr_used = true;
  if (quorvel::image::looks_like_tiff(input)) {
    // Every frame of a TIFF is a page (a scanner's multi-page file); they
    // are decoded one at a time.
    auto pages = quorvel::image::TiffPages::open(input, kMaxImagePages);
    if (!pages) return std::unexpected(SidecarError::unreadable_image());
    // Checked before the first frame is decoded: 1000 frames pass, 1001 fail.
    if (pages->count() > kMaxImagePages) return std::unexpected(too_many_pages());
    for (std::size_t i = 0; i < pages->count(); ++i) {
      auto image = pages->decode_next();
      if (!image) return std::unexpected(SidecarError::unreadable_image());
      auto page = recognise_page(*image, i + 1, recognizer);
      if (!page) return std::unexpected(page.error());
      // The separator goes between pages, so texts a, b and c give "a\fb\fc". A page without text
      // still gets its separator, which keeps the pieces in step with the page numbers.
      if (i > 0) out.combined_text += '\f';
      // The text is copied here, before the next line moves the page away.
      out.combined_text += page->text;
      out.pages.push_back(std::move(*page));
    }
  } else {
    std::optional<Bitmap> image = decode_image(input);
    if (!image) return std::unexpected(SidecarError::unreadable_image());
    auto page = recognise_page(*image, 1, recognizer);
    if (!page) return std::unexpected(page.error());
    out.combined_text = page->text;
    out.pages.push_back(std::move(*page));
  }
  out.page_count = out.pages.size();
  return out;
}

}  // namespace quorvel_ocr
