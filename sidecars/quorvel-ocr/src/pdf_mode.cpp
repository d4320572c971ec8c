#include "modes.hpp"
#include "native_text.hpp"
#include "pdf_limits.hpp"
#include "rasterize.hpp"

#include <poppler.h>

#include <cstring>
#include <memory>

namespace quorvel_ocr {
namespace {

template <class T>
struct GObjectUnref {
  void operator()(T* p) const { g_object_unref(p); }
};
using Document = std::unique_ptr<PopplerDocument, GObjectUnref<PopplerDocument>>;
using Page = std::unique_ptr<PopplerPage, GObjectUnref<PopplerPage>>;

// Whether every pixel is the same (a blank page): recognition would find
// nothing on it, and costs a tenth of a second a page.
bool is_uniform(const ImageView& image) {
  const std::size_t pixel = static_cast<std::size_t>(image.channels);
  const std::size_t row = static_cast<std::size_t>(image.width) * pixel;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* line = image.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride);
    for (std::size_t x = 0; x < row; x += pixel) {
      if (std::memcmp(line + x, image.data, pixel) != 0) return false;
    }
  }
  return true;
}

std::string native_text(PopplerPage* page) {
  std::unique_ptr<char, void (*)(void*)> text(poppler_page_get_text(page), g_free);
  return trim_white_space(text ? std::string_view(text.get()) : std::string_view());
}

}  // namespace

std::expected<OcrOutput, SidecarError> run_pdf_mode(std::span<const std::uint8_t> input, std::int64_t threshold,
                                                    bool force_ocr, Recognizer& recognizer) {
  if (auto within = check_pdf_limits(input); !within) return std::unexpected(within.error());
  // The bytes stay ours (no copy); they outlive the document.
  std::unique_ptr<GBytes, void (*)(GBytes*)> bytes(g_bytes_new_static(input.data(), input.size()), g_bytes_unref);
  GError* error = nullptr;
  Document doc(poppler_document_new_from_bytes(bytes.get(), nullptr, &error));
  if (error) g_error_free(error);
  if (!doc) return std::unexpected(SidecarError::unreadable_pdf());

  OcrOutput out;
  const int count = poppler_document_get_n_pages(doc.get());
  out.page_count = count > 0 ? static_cast<std::uint64_t>(count) : 0;
  for (int index = 0; index < count; ++index) {
    Page page(poppler_document_get_page(doc.get(), index));
    if (!page) continue;  // no page object for this index: skipped, numbers kept

    PopplerRectangle box{};
    poppler_page_get_crop_box(page.get(), &box);  // the page area in points, before rotation
    PageResult result;
    result.page = static_cast<std::uint64_t>(index) + 1;
    result.width_pt = box.x2 - box.x1;
    result.height_pt = box.y2 - box.y1;
    result.text = native_text(page.get());

    if (force_ocr || count_visible_characters(result.text) < threshold) {
      result.mode = "vision-ocr";
      out.ocr_used = true;
      auto rendered = rasterize_page(page.get(), kRenderDpi);
      if (rendered && is_uniform(rendered->view())) {
        result.text.clear();
      } else if (rendered) {
        auto recognised = recognizer.recognize(rendered->view(), static_cast<int>(kRenderDpi));
        if (!recognised) return std::unexpected(recognised.error());
        result.text = std::move(recognised->text);
        result.words = std::move(recognised->words);
      } else if (rendered.error() == RenderFailure::TooLarge) {
        // A page that cannot be rendered at 200 dpi within the bitmap limits
        // would go unrecognised; fail the run rather than return it unread.
        return std::unexpected(SidecarError::unreadable_pdf());
      }
      // Otherwise no bitmap could be made: the native text stands, without words.
    } else {
      result.mode = "digital";
    }
    if (!out.pages.empty()) out.combined_text += '\f';
    out.combined_text += result.text;
    out.pages.push_back(std::move(result));
  }
  return out;
}

}  // namespace quorvel_ocr
