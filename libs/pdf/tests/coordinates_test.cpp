// One coordinate space: each word box of the text layer, cut out of the page
// rendered at 200 dpi, holds that word's glyphs, and no text ink lies
// outside the word boxes — on plain, cropped and rotated pages.
#include "fake_ocr.hpp"
#include <quorvel/testsupport/pdf_fixtures.hpp>

#include <quorvel/image/image.hpp>
#include <quorvel/pdf/extract.hpp>
#include <quorvel/pdf/pdfium_loader.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quorvel::pdf {
namespace {

using testing::Bytes;

struct PixelRect {
  int x0, y0, x1, y1;
};

PixelRect to_pixels(const ocr::NormBox& b, int w, int h, int grow) {
  return {static_cast<int>(std::floor(b.x * w)) - grow, static_cast<int>(std::floor(b.y * h)) - grow,
          static_cast<int>(std::ceil((b.x + b.width) * w)) + grow,
          static_cast<int>(std::ceil((b.y + b.height) * h)) + grow};
}

bool ink(const image::Image& img, int x, int y) {
  const std::uint8_t* p = img.data() + static_cast<std::size_t>(y) * img.stride() + static_cast<std::size_t>(x) * 4;
  return p[0] + p[1] + p[2] < 3 * 128;
}

image::Image render_first_page(const Bytes& pdf) {
  auto pdfium = pdfium_loader::load_pdfium();
  EXPECT_TRUE(pdfium) << pdfium.error().message();
  auto doc = pdfium->load_document(pdf);
  EXPECT_TRUE(doc);
  auto page = doc->load_page(0);
  EXPECT_TRUE(page);
  auto png = extract::render_page_to_png(*page, 200);
  EXPECT_TRUE(png) << png.error().message();
  auto img = image::decode_png_rgba(png->bytes());
  EXPECT_TRUE(img);
  return std::move(*img);
}

TEST(Coordinates, WordBoxesLandOnTheirGlyphs) {
  const testing::PageLayout layout{
      .runs = {{90, 120, "Jane Doe, born 12/03/1961"}, {90, 160, "NISS 61031212345 ward 7"}, {300, 600, "Bottom line"}}};
  const Bytes base = testing::make_text_pdf({layout});
  const Bytes cropped = testing::with_crop_box(base, 60, 150, 520, 760);
  struct Case {
    const char* name;
    Bytes pdf;
    bool text_only;  // every ink pixel belongs to a word
  };
  const Case cases[] = {
      {"plain", base, true},
      {"cropped", cropped, true},
      {"rotate 90", testing::with_rotation(base, 90), true},
      {"rotate 180", testing::with_rotation(base, 180), true},
      {"rotate 270", testing::with_rotation(base, 270), true},
      {"cropped, rotate 90", testing::with_rotation(cropped, 90), true},
      {"cropped, rotate 270", testing::with_rotation(cropped, 270), true},
      {"image in nested forms, rotate 180", testing::with_rotation(testing::with_image(base, 0, 3), 180), false},
      {"filled field, rotate 90", testing::with_rotation(testing::with_filled_field(base, 0), 90), false},
      {"annotation, cropped", testing::with_annotation(cropped, 0, true), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScriptedOcr ocr;
    auto doc = extract::extract_pdf_document(c.pdf, ocr);
    ASSERT_TRUE(doc) << doc.error().message();
    const auto& words = doc->pages.at(0).words;
    ASSERT_GE(words.size(), 8u);
    // Reading order on a turned page is the library's; the words are all there.
    std::vector<std::string> texts;
    for (const auto& word : words) texts.push_back(word.text);
    for (const char* expected : {"Jane", "Doe,", "12/03/1961", "61031212345", "ward", "7", "Bottom", "line"}) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
    const image::Image page = render_first_page(c.pdf);
    const int w = page.width(), h = page.height();
    const auto px = extract::page_pixel_size(doc->pages[0].width_pt, doc->pages[0].height_pt, 200.0f / 72.0f);
    ASSERT_EQ(static_cast<std::uint32_t>(w), px.width);
    ASSERT_EQ(static_cast<std::uint32_t>(h), px.height);
    const bool upright = std::string_view(c.name).find("rotate 90") == std::string_view::npos &&
                         std::string_view(c.name).find("rotate 270") == std::string_view::npos;
    EXPECT_EQ(w < h, upright);
    std::vector<bool> covered(static_cast<std::size_t>(w) * h, false);
    for (const auto& word : words) {
      if (word.confidence) continue;  // OCR words of the scripted provider: none here
      const PixelRect r = to_pixels(word.bbox, w, h, 0);
      int inside = 0;
      for (int y = std::max(r.y0, 0); y < std::min(r.y1, h); ++y) {
        for (int x = std::max(r.x0, 0); x < std::min(r.x1, w); ++x) inside += ink(page, x, y);
      }
      // A glyph at 12 pt and 200 dpi is some 20 pixels high: a box that
      // misses it by a line or more holds next to no ink.
      EXPECT_GT(inside, 20 * static_cast<int>(word.text.size())) << word.text;
      const PixelRect g = to_pixels(word.bbox, w, h, 2);
      for (int y = std::max(g.y0, 0); y < std::min(g.y1, h); ++y) {
        for (int x = std::max(g.x0, 0); x < std::min(g.x1, w); ++x) covered[static_cast<std::size_t>(y) * w + x] = true;
      }
    }
    if (!c.text_only) continue;
    int stray = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) stray += ink(page, x, y) && !covered[static_cast<std::size_t>(y) * w + x];
    }
    EXPECT_EQ(stray, 0);
  }
}

}  // namespace
}  // namespace quorvel::pdf
