// The desktop program's OCR client driving the real sidecar.
#include "fixtures.hpp"

#include "quorvel/ocr/sidecar_provider.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvel_ocr::testing {
namespace {

using quorvel::ocr::SidecarOcrProvider;
using quorvel::ocr::SidecarSettings;

// Only a view: the string must outlive its use. A temporary made in the call's argument lasts
// until that call returns.
std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The client keeps every page of a multi-page image.
TEST(SidecarEndToEnd, ClientKeepsEveryPageOfATiff) {
  const SidecarOcrProvider provider(SidecarSettings{{QUORVEL_OCR_SIDECAR}, std::chrono::minutes(2)});
  const std::string tiff = make_tiff_pages({{"First page"}, {"Second page"}}, 1240, 877);
  const auto doc = provider.ocr_image_bytes(as_bytes(tiff));
  ASSERT_TRUE(doc) << doc.error().message();
  EXPECT_EQ(doc->page_count, 2u);
  ASSERT_EQ(doc->pages.size(), 2u);
  // Page numbers start at 1, so the second entry carries 2.
  EXPECT_EQ(doc->pages[1].page, 2u);
  EXPECT_EQ(doc->pages[1].text, "Second page");
  // The form feed stands between pages only, with none after the last.
  EXPECT_EQ(doc->combined_text, "First page\fSecond page");
}

TEST(SidecarEndToEnd, ClientReadsRecognisedImageAndLanguages) {
  const SidecarOcrProvider provider(SidecarSettings{{QUORVEL_OCR_SIDECAR}, std::chrono::minutes(2)});

  const std::string png = make_image(ImageFormat::Png, {"Invoice for Anna Janssens", "", "", "Total due today"}, 1240, 1754);
  const auto doc = provider.ocr_image_bytes(as_bytes(png));
  ASSERT_TRUE(doc) << doc.error().message();
  ASSERT_EQ(doc->pages.size(), 1u);
  EXPECT_EQ(doc->page_count, 1u);
  EXPECT_TRUE(doc->ocr_used);
  const auto& page = doc->pages[0];
  // For an image the point fields hold its pixel size, unscaled.
  EXPECT_EQ(page.width_pt, 1240.0f);
  EXPECT_EQ(page.height_pt, 1754.0f);
  const auto anna = std::find_if(page.words.begin(), page.words.end(), [](const auto& w) { return w.text == "Anna"; });
  const auto total = std::find_if(page.words.begin(), page.words.end(), [](const auto& w) { return w.text == "Total"; });
  // Both searches must succeed before the iterators are dereferenced; on failure the recognised
  // text is printed to show what was read instead.
  ASSERT_NE(anna, page.words.end()) << page.text;
  ASSERT_NE(total, page.words.end()) << page.text;
  // Top-left origin now: the first line is near the top, the later one below it.
  EXPECT_LT(anna->bbox.y, 0.15f);
  // With y growing downwards, y plus height is the bottom edge of "Anna", and "Total" must start
  // below it. The sidecar's own boxes measure y from the bottom of the image, so this fails if the
  // client does not flip them.
  EXPECT_GT(total->bbox.y, anna->bbox.y + anna->bbox.height);
  for (const auto& w : page.words) {
    // The confidence is optional, so its presence is asserted before it is read.
    ASSERT_TRUE(w.confidence);
    EXPECT_GT(*w.confidence, 0.0f);
    EXPECT_LE(w.bbox.x + w.bbox.width, 1.0f);
    EXPECT_LE(w.bbox.y + w.bbox.height, 1.0f);
  }

  const auto bad = provider.ocr_image_bytes(as_bytes("not an image"));
  ASSERT_FALSE(bad);
  // The sidecar's own failure message, behind the prefix the client adds.
  EXPECT_EQ(bad.error().message(), "OCR execution failed: Failed to decode image");

  const auto languages = provider.list_available_ocr_languages();
  ASSERT_TRUE(languages) << languages.error().message();
  // The client lists four languages, although the sidecar's table has six identifiers, regional
  // variants included.
  ASSERT_EQ(languages->size(), 4u);
  for (const auto& l : *languages) EXPECT_TRUE(l.available) << l.code;
}

TEST(SidecarEndToEnd, ASessionAnswersAsSingleCallsDo) {
  const SidecarOcrProvider provider(SidecarSettings{{QUORVEL_OCR_SIDECAR}, std::chrono::minutes(2)});
  // The undecodable entry sits before a good one on purpose of order: the last image shows that
  // the session still answers after a failure. The second image has no text lines, which covers an
  // empty result.
  const std::vector<std::string> images{
      make_image(ImageFormat::Png, {"Invoice for Anna Janssens"}, 1240, 1754),
      make_image(ImageFormat::Png, {}, 300, 200),
      "not an image",
      make_image(ImageFormat::Jpeg, {"Total due today"}, 1240, 1754),
  };
  auto session = provider.open_image_session();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto alone = provider.ocr_image_bytes(as_bytes(images[i]));
    const auto in_session = session->ocr_image_bytes(as_bytes(images[i]));
    // Once both outcomes are known to match, the error or the value can be read from either side.
    ASSERT_EQ(alone.has_value(), in_session.has_value()) << i;
    if (!alone) {
      EXPECT_EQ(in_session.error(), alone.error()) << i;
      continue;
    }
    EXPECT_EQ(in_session->combined_text, alone->combined_text) << i;
    // The image without text must also give one page, not an empty list.
    ASSERT_EQ(in_session->pages.size(), 1u) << i;
    // Only the number of words is compared here; their boxes and confidences are not.
    EXPECT_EQ(in_session->pages[0].words.size(), alone->pages[0].words.size()) << i;
  }
}

}  // namespace
}  // namespace quorvel_ocr::testing
