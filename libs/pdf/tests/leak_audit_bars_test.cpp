/*
 * Checks how the audit tells a painted bar from printed text, on a small picture that has both.
 * The OCR result is made by hand, with boxes in fractions of the picture size, and goes with the
 * picture to text_without_bar_readings and lies_on_bar.
 */
#include "audit/leak_audit_bars.hpp"

#include <gtest/gtest.h>

namespace quorvel::pdf::audit {
namespace {

// A 100 × 20 white picture with a black bar over x 50...90, y 5...15, and a
// grey-and-white striped "word" over x 5...45 (ink on half of it).
image::Image picture() {
  image::Image img(100, 20, 4);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 100; ++x) {
      std::uint8_t* px = img.data() + (y * 100 + x) * 4;
      const bool bar = x >= 50 && x < 90 && y >= 5 && y < 15;
      const bool stroke = x >= 5 && x < 45 && y >= 5 && y < 15 && x % 2 == 0;
      // Strokes are as black as the bar, so only the share of dark pixels tells them apart.
      const std::uint8_t v = bar || stroke ? 0 : 255;
      px[0] = px[1] = px[2] = v;
      px[3] = 255;
    }
  }
  return img;
}

ocr::OcrWord word(std::string text, float x, float width) {
  // All words share rows 5 to 15 of the 20, the height of the bar.
  return {std::move(text), 0.9f, ocr::NormBox::clamped(x, 0.25f, width, 0.5f)};
}

TEST(BarReadings, WordsOnAPaintedBarReadAsABlackBox) {
  const image::Image img = picture();
  ocr::OcrDocument read;
  read.combined_text = "Patient: ESS\nnext line";
  read.pages.push_back({});
  // Patient: covers the strokes and ESS the bar, x 50 to 90. The word "missing" also lies on the
  // bar but does not occur in the combined text, so it must change nothing.
  read.pages[0].words = {word("Patient:", 0.05f, 0.4f), word("ESS", 0.5f, 0.4f), word("missing", 0.5f, 0.4f),
                         word("next", 0.0f, 0.04f), word("line", 0.05f, 0.04f)};
  EXPECT_EQ(text_without_bar_readings(read, img.view()), "Patient: \u2588\nnext line");

  // Covers x 52 to 82 and y 6 to 14, wholly inside the bar.
  EXPECT_TRUE(lies_on_bar(ocr::NormBox::clamped(0.52f, 0.3f, 0.3f, 0.4f), img.view()));
  EXPECT_FALSE(lies_on_bar(ocr::NormBox::clamped(0.05f, 0.25f, 0.4f, 0.5f), img.view()));  // glyph strokes
  EXPECT_FALSE(lies_on_bar(ocr::NormBox::clamped(0.3f, 0.25f, 0.0f, 0.5f), img.view()));   // no area
  EXPECT_FALSE(lies_on_bar(ocr::NormBox::clamped(0.52f, 0.3f, 0.3f, 0.4f), image::ImageView{}));
}

}  // namespace
}  // namespace quorvel::pdf::audit
