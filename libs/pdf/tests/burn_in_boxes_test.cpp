#include "quorvel/pdf/burn_in_boxes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace quorvel::pdf::burn_in {
namespace {

using ocr::NormBox;
using ocr::OcrWord;
using ::testing::ElementsAre;

TEST(BurnInResolution, ClampsAndPixelSizes) {
  EXPECT_EQ(effective_dpi(100), 150);
  EXPECT_EQ(effective_dpi(600), 300);
  EXPECT_EQ(effective_dpi(200), 200);
  EXPECT_EQ(effective_dpi(0), 150);

  struct Case {
    float w, h;
    std::uint16_t dpi;
    PixelSize expected;
  };
  const Case cases[] = {
      {595.28f, 841.89f, 200, {1654, 2339}},  // A4
      {612.0f, 792.0f, 200, {1700, 2200}},    // US Letter
      {612.0f, 792.0f, 150, {1275, 1650}},
      {0.2f, -5.0f, 150, {2, 2}},  // sides below one point count as one point
      {std::nanf(""), 72.0f, 300, {4, 300}},
  };
  for (const Case& c : cases) EXPECT_EQ(page_pixel_size(c.w, c.h, c.dpi), c.expected) << c.w << "x" << c.h;
}

OcrWord word(const char* text, float x) { return {text, std::nullopt, NormBox{x, 0.5f, 0.05f, 0.02f}}; }

TEST(FindOcrWordBoxes, MatchingRules) {
  const std::vector<OcrWord> words = {word("Patient:", 0.0f), word("Jan", 0.1f), word("Peeters,", 0.2f),
                                      word("NISS:85073003361", 0.3f), word("Janssens", 0.4f),
                                      word("jan", 0.5f), word("PEETERS", 0.6f)};
  auto xs = [&](std::string_view norm) {
    std::vector<float> out;
    for (const NormBox& b : find_ocr_word_boxes(norm, words)) out.push_back(b.x);
    return out;
  };
  // Both windows of the two-word term; the trailing comma is trimmed.
  EXPECT_THAT(xs("jan peeters"), ElementsAre(0.1f, 0.2f, 0.5f, 0.6f));
  // A long number inside a labelled word is found by containment.
  EXPECT_THAT(xs("85073003361"), ElementsAre(0.3f));
  // Short term words are not found inside longer words ("jan" in "janssens").
  EXPECT_THAT(xs("jan"), ElementsAre(0.1f, 0.5f));
  EXPECT_THAT(xs("ns"), ElementsAre());
  // No window matches: every word matching any term word.
  EXPECT_THAT(xs("peeters jan"), ElementsAre(0.1f, 0.2f, 0.5f, 0.6f));
  EXPECT_THAT(xs("... ,"), ElementsAre());
  EXPECT_THAT(find_ocr_word_boxes("jan peeters janssens x", std::span(words).first(2)),
              ElementsAre(NormBox{0.1f, 0.5f, 0.05f, 0.02f}));
}

struct Canvas {
  PixelSize size;
  std::vector<std::uint8_t> px;
  explicit Canvas(PixelSize s) : size(s), px(static_cast<std::size_t>(s.width) * s.height * 4, 255) {}
  bool black(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * size.width + x) * 4];
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255;
  }
  std::size_t black_count() const {
    std::size_t n = 0;
    for (std::uint32_t y = 0; y < size.height; ++y)
      for (std::uint32_t x = 0; x < size.width; ++x) n += black(x, y);
    return n;
  }
};

TEST(PaintBoxes, PaddedAndClipped) {
  Canvas c({64, 32});
  // 8..16 x 8..12 grows to 6..18 x 6..14.
  const NormBox inner{0.125f, 0.25f, 0.125f, 0.125f};
  paint_boxes(c.px, c.size, std::span(&inner, 1));
  EXPECT_EQ(c.black_count(), 12u * 8u);
  EXPECT_TRUE(c.black(6, 6));
  EXPECT_TRUE(c.black(17, 13));
  EXPECT_FALSE(c.black(18, 13));
  EXPECT_FALSE(c.black(17, 14));
  EXPECT_FALSE(c.black(5, 6));
}

TEST(PaintBoxes, ZeroWidthBoxStillPaintsABarAndEdgesClip) {
  Canvas c({100, 50});
  const NormBox boxes[] = {{0.5f, 0.0f, 0.0f, 1.0f}, {0.995f, 0.5f, 0.0f, 0.0f}};
  paint_boxes(c.px, c.size, boxes);
  // Column 50 padded to 48..51 over every row; the corner box to 97..100 x 23..26.
  EXPECT_EQ(c.black_count(), 4u * 50u + 3u * 4u);
  EXPECT_TRUE(c.black(48, 0));
  EXPECT_TRUE(c.black(51, 49));
  EXPECT_TRUE(c.black(99, 23));
}

}  // namespace
}  // namespace quorvel::pdf::burn_in
