#include "annotation_layer.hpp"

#include "text_layer.hpp"

#include <quorvel/text/split.hpp>

namespace quorvel::pdf::extract {

AnnotationLayer read_annotation_layer(const Page& page, PixelSize px) {
  AnnotationLayer out;
  for (DrawnAnnotation& annotation : page.drawn_annotations()) {
    std::optional<ocr::NormBox> region;
    if (annotation.rect) region = pdf_rect_to_norm_box(page, *annotation.rect, px.width, px.height);
    if (region) out.regions.push_back(*region);

    std::string text;
    std::vector<ocr::OcrWord> words;
    if (annotation.appearance) {
      const TextPage& drawn = *annotation.appearance;
      TextLayer layer = build_text_layer(
          static_cast<std::size_t>(drawn.char_count()),
          [&](std::size_t i) { return drawn.unicode(static_cast<int>(i)); },
          [&](std::size_t i) -> std::optional<ocr::NormBox> {
            const auto rect = drawn.best_char_box(static_cast<int>(i));
            if (!rect) return std::nullopt;
            return pdf_rect_to_norm_box(page, *rect, px.width, px.height);
          });
      text = text::trim_white_space(layer.text);
      words = std::move(layer.words);
    }
    // The value stands for itself, boxed by the annotation's rectangle, when
    // nothing is drawn as text, or when a field draws it otherwise spaced
    // (a comb field sets each digit apart) or not at all (a stale
    // appearance).
    const std::string_view value = text::trim_white_space(annotation.value);
    const bool value_shown =
        value.empty() ||
        (!text.empty() &&
         (annotation.widget ? normalize_ws_lower(text).find(normalize_ws_lower(value)) != std::string::npos : true));
    if (!value_shown) {
      if (!text.empty()) text.push_back('\n');
      text += value;
      if (region) {
        for (const std::string_view w : text::split_white_space(value))
          words.push_back({std::string(w), std::nullopt, *region});
      }
    }
    if (text.empty()) continue;
    if (!out.text.empty()) out.text.push_back('\n');
    out.text += text;
    for (auto& w : words) out.words.push_back(std::move(w));
  }
  return out;
}

}  // namespace quorvel::pdf::extract
