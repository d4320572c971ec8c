#include "quorvel/pdf/extract.hpp"

#include "annotation_layer.hpp"
#include "layer_trust.hpp"
#include "recognition/page_recognition.hpp"
#include "quorvel/pdf/pdfium_loader.hpp"
#include "recognition/recognition_image.hpp"
#include "recognition/region_sheet.hpp"
#include "text_layer.hpp"

#include <quorvel/image/image.hpp>
#include <quorvel/pdf/needles.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvel::pdf::extract {

Result<std::optional<WipedBuffer>, PdfError> render_page_png(const Page& page, std::uint16_t dpi, bool for_recognition);

namespace {

using ocr::NormBox;
using ocr::OcrDocument;
using ocr::OcrPage;
using ocr::OcrWord;

std::size_t count_non_ws(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const auto d = text::decode_utf8(s, pos);
    pos += d.size;
    if (!text::is_white_space(d.cp)) ++n;
  }
  return n;
}

std::uint32_t scaled_side(float points, float scale) {
  const float side = std::isnan(points) ? 1.0f : std::max(points, 1.0f);
  const float scaled = std::round(side * scale);  // halves away from zero
  if (!(scaled >= 1.0f)) return 1;
  if (scaled >= 4294967295.0f) return 4294967295u;
  return static_cast<std::uint32_t>(scaled);
}

TextLayer read_text_layer(const Page& page, const TextPage& text_page, PixelSize px) {
  return build_text_layer(
      static_cast<std::size_t>(text_page.char_count()),
      [&](std::size_t i) { return text_page.unicode(static_cast<int>(i)); },
      [&](std::size_t i) -> std::optional<NormBox> {
        const auto rect = text_page.best_char_box(static_cast<int>(i));
        if (!rect) return std::nullopt;
        return pdf_rect_to_norm_box(page, *rect, px.width, px.height);
      });
}

// The text layer plus the OCR lines it does not already hold.
std::string merge_ocr_lines(std::string_view layer_trimmed, std::string_view ocr_text) {
  const std::string layer_norm = normalize_ws_lower(layer_trimmed);
  std::string result(layer_trimmed);
  std::size_t start = 0;
  while (start < ocr_text.size()) {
    std::size_t end = ocr_text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? ocr_text.size() : end + 1;
    if (end == std::string_view::npos) end = ocr_text.size();
    std::string_view line = ocr_text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = next;
    const std::string_view trimmed = text::trim_white_space(line);
    if (trimmed.empty()) continue;
    if (layer_norm.find(normalize_ws_lower(trimmed)) != std::string::npos) continue;
    if (!result.empty()) result.push_back('\n');
    result.append(trimmed);
  }
  return result;
}

PdfError page_ocr_error(std::size_t number, std::string_view why) {
  return PdfError::ocr("Page " + std::to_string(number) + " OCR failed: " + std::string(why));
}

void append_words(std::vector<OcrWord>& to, std::vector<OcrWord>&& words) {
  to.insert(to.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
}

// What the PDFium thread reads and renders of a page. Recognition, when the
// page needs it, completes it on a worker from these alone.
struct PageReading {
  OcrPage out;
  TextLayer layer;
  std::string layer_trimmed;
  AnnotationLayer annotations;
  bool sparse = false;
  bool recognise = false;                // sparse, an image, glyph outlines, or a layer that failed its check
  bool untrusted = false;                // the layer failed its check
  std::vector<SampleWord> sample_words;  // a digital page's words to check its layer against,
  std::vector<RegionSheet> samples;      // and their crops
  std::optional<WipedBuffer> png;        // the page for recognition; none when it is blank
  std::vector<RegionSheet> regions;      // the annotations' rectangles on their own
};

PageReading read_page_layer(const Page& page, std::size_t number, const ExtractOptions& options,
                            std::vector<std::string>& word_fonts) {
  PageReading r;
  r.out.page = number;
  const float width = page.width();
  const float height = page.height();
  r.out.width_pt = std::isnan(width) ? 1.0f : std::max(width, 1.0f);
  r.out.height_pt = std::isnan(height) ? 1.0f : std::max(height, 1.0f);
  const PixelSize px = page_pixel_size(width, height, static_cast<float>(kOcrDpi) / 72.0f);

  if (auto text_page = page.load_text_page()) {
    r.layer = read_text_layer(page, *text_page, px);
    if (options.verify_text_layer) {  // fonts are read only when the layer is checked
      for (const std::size_t first : r.layer.word_first_chars)
        word_fonts.push_back(text_page->font_name(static_cast<int>(first)));
    }
  }
  r.layer_trimmed = text::trim_white_space(r.layer.text);
  r.annotations = read_annotation_layer(page, px);

  r.sparse = count_non_ws(r.layer_trimmed) < kOcrThreshold;
  // An annotation with an appearance (a filled field, a stamp) is drawn into
  // the page but is not in the text layer: recognition reads it too.
  const bool has_image = objects_iter_contains_image(page.objects(), 0) || page.has_annotation_with_appearance();
  const bool outlines = filled_curve_segments(page.objects(), 0) >= kOutlineCurves;
  r.recognise = r.sparse || has_image || outlines;
  return r;
}

// The images recognition needs, rendered while PDFium is at hand: for a
// digital page whose layer is to be checked, a sample of its words (the
// page itself is rendered only if they disagree); for a recognised page,
// the page and its annotation crops.
Status<PdfError> render_for_recognition(const Page& page, PageReading& r, const ExtractOptions& options,
                                        std::span<const std::string> word_fonts) {
  if (!r.recognise && options.verify_text_layer) {
    std::vector<SampleWord> samples = sample_words(r.layer.words, word_fonts);
    if (samples.size() >= kMinComparedWords) {
      std::vector<NormBox> boxes;
      for (const SampleWord& s : samples) boxes.push_back(s.box);
      auto sheets = render_region_sheets(page, boxes);
      if (!sheets) return std::unexpected(sheets.error());
      r.samples = std::move(*sheets);
      r.sample_words = std::move(samples);
    }
    return {};  // with no sample, nothing to check the layer against: trusted
  }
  auto png = render_page_for_recognition(page, kOcrDpi);
  if (!png) return std::unexpected(png.error());
  r.png = std::move(*png);
  auto regions = render_region_sheets(page, r.annotations.regions);
  if (!regions) return std::unexpected(regions.error());
  r.regions = std::move(*regions);
  return {};
}

OcrPage digital_page(PageReading&& r) {
  OcrPage& out = r.out;
  out.mode = "digital";
  out.text = merge_ocr_lines(r.layer_trimmed, r.annotations.text);
  out.words = std::move(r.layer.words);
  append_words(out.words, std::move(r.annotations.words));
  return std::move(out);
}

// Sheets of regions read on their own, as one text and the words on the page.
Result<RegionReading, PdfError> recognise_sheets(std::vector<RegionSheet>& sheets, std::size_t number,
                                                 ocr::OcrImageSession& ocr) {
  RegionReading all;
  for (RegionSheet& sheet : sheets) {
    auto recognised = ocr.ocr_image_bytes(sheet.png.bytes());
    sheet.png.wipe();
    if (!recognised) return std::unexpected(page_ocr_error(number, recognised.error().message()));
    RegionReading read = read_region_sheet(*recognised, sheet);
    if (!all.text.empty() && !read.text.empty()) all.text.push_back('\n');
    all.text += read.text;
    for (auto& w : read.words) all.words.push_back(std::move(w));
    if (all.region_texts.size() < read.region_texts.size()) all.region_texts.resize(read.region_texts.size());
    for (std::size_t i = 0; i < read.region_texts.size(); ++i)
      if (!read.region_texts[i].empty()) all.region_texts[i] = std::move(read.region_texts[i]);
  }
  return all;
}

// Whether a digital page's layer says what recognition reads in its sample.
Result<bool, PdfError> layer_matches_sample(PageReading& r, ocr::OcrImageSession& ocr) {
  auto read = recognise_sheets(r.samples, r.out.page, ocr);
  if (!read) return std::unexpected(read.error());
  // Crop by crop where the words' places are known, else as a whole.
  return !sample_disagrees(r.sample_words, read->region_texts) && !layer_disagrees(r.layer.text, read->text);
}

// A recognised page from its reading and what recognition reads in its
// images (a blank page reads as nothing). On a worker: no PDFium here.
Result<OcrPage, PdfError> recognise_page(PageReading&& r, ocr::OcrImageSession& ocr) {
  const std::size_t number = r.out.page;
  bool untrusted = r.untrusted;
  OcrDocument recognised;
  if (r.png) {
    auto page = ocr.ocr_image_bytes(r.png->bytes());
    r.png->wipe();
    if (!page) return std::unexpected(page_ocr_error(number, page.error().message()));
    recognised = std::move(*page);
  }
  OcrPage& out = r.out;
  std::string ocr_text =
      recognised.pages.empty() ? std::move(recognised.combined_text) : std::move(recognised.pages.front().text);
  std::vector<OcrWord> ocr_words;
  for (auto& p : recognised.pages) {
    for (auto& w : p.words) ocr_words.push_back(std::move(w));
  }
  // What the page shows is not what its layer says: the recognised text is
  // the page's text.
  if (!r.sparse && !untrusted) untrusted = layer_disagrees(r.layer_trimmed, ocr_text);
  if (r.sparse) {
    out.mode = "ocr";
    out.text = text::trim_white_space(ocr_text).empty() ? std::move(r.layer_trimmed) : std::move(ocr_text);
    out.words = std::move(ocr_words);
    append_words(out.words, std::move(r.layer.words));
  } else if (untrusted) {
    out.mode = "ocr";
    out.text = std::move(ocr_text);
    out.words = std::move(ocr_words);
  } else {
    out.mode = "mixed";
    out.text = merge_ocr_lines(r.layer_trimmed, ocr_text);
    out.words = std::move(r.layer.words);
    append_words(out.words, std::move(ocr_words));
  }

  // Annotations: their text as the layer would hold it, then what
  // recognition reads in their rectangles cut out on their own.
  out.text = merge_ocr_lines(out.text, r.annotations.text);
  append_words(out.words, std::move(r.annotations.words));
  auto regions = recognise_sheets(r.regions, number, ocr);
  if (!regions) return std::unexpected(regions.error());
  out.text = merge_ocr_lines(out.text, regions->text);
  append_words(out.words, std::move(regions->words));
  return std::move(out);
}

// With no recogniser: for a page whose images turned out to hold nothing.
class NothingRead final : public ocr::OcrImageSession {
 public:
  std::expected<OcrDocument, ocr::OcrError> ocr_image_bytes(std::span<const std::uint8_t>) override {
    return std::unexpected(ocr::OcrError::execution("no recognition for a blank page"));
  }
};

bool is_flat(std::span<const std::uint8_t> rgba) {
  if (rgba.size() < 4) return true;
  std::uint32_t first = 0;
  std::memcpy(&first, rgba.data(), 4);
  for (std::size_t at = 4; at + 4 <= rgba.size(); at += 4) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, rgba.data() + at, 4);
    if (pixel != first) return false;
  }
  return true;
}

}  // namespace

PixelSize page_pixel_size(float width_pt, float height_pt, float scale) {
  return {scaled_side(width_pt, scale), scaled_side(height_pt, scale)};
}

std::string normalize_ws_lower(std::string_view input) { return pdf::normalize_ws_lower(input); }

std::optional<NormBox> pdf_rect_to_norm_box(const Page& page, const PdfRect& rect, std::uint32_t px_w,
                                             std::uint32_t px_h) {
  if (px_w == 0 || px_h == 0) return std::nullopt;
  const int w = static_cast<int>(std::min<std::uint32_t>(px_w, 0x7FFFFFFF));
  const int h = static_cast<int>(std::min<std::uint32_t>(px_h, 0x7FFFFFFF));
  const auto a = page.page_to_device(w, h, rect.left, rect.bottom);
  const auto b = page.page_to_device(w, h, rect.right, rect.top);
  if (!a || !b) return std::nullopt;
  const auto fw = static_cast<float>(px_w), fh = static_cast<float>(px_h);
  const float x0 = std::clamp(static_cast<float>(std::min(a->x, b->x)) / fw, 0.0f, 1.0f);
  const float y0 = std::clamp(static_cast<float>(std::min(a->y, b->y)) / fh, 0.0f, 1.0f);
  const float x1 = std::clamp(static_cast<float>(std::max(a->x, b->x)) / fw, 0.0f, 1.0f);
  const float y1 = std::clamp(static_cast<float>(std::max(a->y, b->y)) / fh, 0.0f, 1.0f);
  if (!(x1 - x0 > 0.0f) || !(y1 - y0 > 0.0f)) return std::nullopt;
  return NormBox::clamped(x0, y0, x1 - x0, y1 - y0);
}

bool objects_iter_contains_image(const PageObjects& objects, unsigned depth) {
  if (depth > kMaxFormDepth) return false;
  // Content we could not read may hold anything: look at the rendered page.
  if (!objects.readable()) return true;
  const std::size_t n = objects.size();
  for (std::size_t i = 0; i < n; ++i) {
    const PageObject object = objects[i];
    switch (object.type()) {
      case PageObjectType::Image: return true;
      case PageObjectType::Form:
        if (objects_iter_contains_image(object.form_objects(), depth + 1)) return true;
        break;
      default: break;
    }
  }
  return false;
}

Result<WipedBuffer, PdfError> render_page_to_png(const Page& page, std::uint16_t dpi) {
  auto png = render_page_png(page, dpi, false);
  if (!png) return std::unexpected(png.error());
  return std::move(**png);
}

Result<std::optional<WipedBuffer>, PdfError> render_page_for_recognition(const Page& page, std::uint16_t dpi) {
  return render_page_png(page, dpi, true);
}

// For recognition: normalised, and none when the page renders as one flat
// colour (nothing to read, so no recogniser is started for it).
Result<std::optional<WipedBuffer>, PdfError> render_page_png(const Page& page, std::uint16_t dpi, bool for_recognition) {
  const auto effective = std::clamp<std::uint16_t>(dpi, 72, 300);
  const float scale = static_cast<float>(effective) / 72.0f;
  const PixelSize px = page_pixel_size(page.width(), page.height(), scale);
  if (px.width > 0x7FFFFFFF || px.height > 0x7FFFFFFF) {
    return std::unexpected(PdfError::pdfium("Failed to render PDF page: page too large to render"));
  }
  auto bitmap = page.render_rgba(static_cast<int>(px.width), static_cast<int>(px.height));
  if (!bitmap) return std::unexpected(PdfError::pdfium("Failed to render PDF page: " + bitmap.error()));
  const std::uint64_t needed = std::uint64_t{px.width} * px.height * 4;
  if (bitmap->stride() != static_cast<int>(px.width) * 4 || bitmap->pixels().size() < needed) {
    return std::unexpected(PdfError::pdfium("Unexpected RGBA buffer size during page render"));
  }
  if (for_recognition) {
    if (is_flat(bitmap->pixels().first(static_cast<std::size_t>(needed)))) return std::nullopt;
    normalise_for_recognition(bitmap->pixels(), px.width, px.height, std::size_t{px.width} * 4);
  }
  auto view = image::wrap_rgba(bitmap->pixels(), px.width, px.height);
  if (!view) return std::unexpected(PdfError::image_encoding(view.error()));
  auto png = image::encode_png(*view);
  if (!png) return std::unexpected(PdfError::image_encoding(png.error()));
  return std::optional<WipedBuffer>(std::move(*png));  // the bitmap zeroes its pixels as it goes
}

Result<OcrDocument, PdfError> extract_pdf_document(std::span<const std::uint8_t> pdf,
                                                   const ocr::OcrProvider& provider) {
  return extract_pdf_document(pdf, provider, ExtractOptions{});
}

Result<OcrDocument, PdfError> extract_pdf_document(std::span<const std::uint8_t> pdf, const ocr::OcrProvider& provider,
                                                   const ExtractOptions& options) {
  auto pdfium = pdfium_loader::load_pdfium();
  if (!pdfium) return std::unexpected(pdfium.error());
  auto document = pdfium->load_document(pdf);
  if (!document) return std::unexpected(PdfError::pdfium("Failed to load PDF from memory: " + document.error()));

  OcrDocument out;
  out.pages.resize(static_cast<std::size_t>(std::max(document->page_count(), 0)));
  // Pages whose layer failed its check: read again from their pixels.
  std::vector<std::uint8_t> untrusted(out.pages.size(), 0);

  // PDFium work here, in page order; recognition on the workers, each task
  // filling its own page. False when the page failed (it is recorded).
  const auto schedule = [&](PageRecognition& recognition, std::size_t index, bool layer_untrusted) -> bool {
    const std::size_t number = index + 1;
    auto page = document->load_page(static_cast<int>(index));
    // A page we cannot read would go unscrubbed: fail rather than stop short.
    if (!page) {
      recognition.fail(index,
                       PdfError::pdfium("Failed to load PDF page " + std::to_string(number) + ": " + page.error()));
      return false;
    }
    std::vector<std::string> word_fonts;
    PageReading reading = read_page_layer(*page, number, options, word_fonts);
    if (layer_untrusted) reading.recognise = reading.untrusted = true;
    if (!reading.recognise && !options.verify_text_layer) {
      out.pages[index] = digital_page(std::move(reading));
      return true;
    }
    auto slot = recognition.reserve();
    if (!slot) return false;  // an earlier page failed
    if (auto rendered = render_for_recognition(*page, reading, options, word_fonts); !rendered) {
      recognition.fail(index, rendered.error());
      return false;
    }
    if (!reading.recognise) {
      if (reading.samples.empty()) {
        out.pages[index] = digital_page(std::move(reading));
        return true;
      }
      recognition.submit(std::move(*slot), index,
                         [reading = std::move(reading), &result = out.pages[index], &again = untrusted[index]](
                             ocr::OcrImageSession& ocr) mutable -> Result<void, PdfError> {
                           auto matches = layer_matches_sample(reading, ocr);
                           if (!matches) return std::unexpected(matches.error());
                           if (*matches) result = digital_page(std::move(reading));
                           else again = 1;
                           return {};
                         });
      return true;
    }
    if (!reading.png && reading.regions.empty()) {  // blank: no recogniser is started for it
      NothingRead nothing;
      auto read = recognise_page(std::move(reading), nothing);
      if (!read) {
        recognition.fail(index, read.error());
        return false;
      }
      out.pages[index] = std::move(*read);
      return true;
    }
    recognition.submit(std::move(*slot), index,
                       [reading = std::move(reading), &result = out.pages[index]](
                           ocr::OcrImageSession& ocr) mutable -> Result<void, PdfError> {
                         auto read = recognise_page(std::move(reading), ocr);
                         if (!read) return std::unexpected(read.error());
                         result = std::move(*read);
                         return {};
                       });
    return true;
  };
  const auto workers = recognition_workers(options.ocr_workers);
  const auto on_exception = [](std::size_t index, const char* what) { return page_ocr_error(index + 1, what); };
  {
    PageRecognition recognition(provider, workers, on_exception);
    for (std::size_t index = 0; index < out.pages.size(); ++index) {
      if (!schedule(recognition, index, false)) break;
    }
    if (auto done = recognition.finish(); !done) return std::unexpected(done.error());
  }
  if (std::find(untrusted.begin(), untrusted.end(), 1) != untrusted.end()) {
    PageRecognition recognition(provider, workers, on_exception);
    for (std::size_t index = 0; index < out.pages.size(); ++index) {
      if (untrusted[index] && !schedule(recognition, index, true)) break;
    }
    if (auto done = recognition.finish(); !done) return std::unexpected(done.error());
  }
  out.ocr_used = std::any_of(out.pages.begin(), out.pages.end(), [](const OcrPage& p) { return p.mode != "digital"; });
  for (const auto& page : out.pages) {
    const std::string_view trimmed = text::trim_white_space(page.text);
    if (trimmed.empty()) continue;
    if (!out.combined_text.empty()) out.combined_text += "\n\n";
    out.combined_text += trimmed;
  }
  out.page_count = out.pages.size();
  return out;
}

}  // namespace quorvel::pdf::extract
