/*
 * Checks the image-only PDF writer by reading its output back with qpdf. Generated pictures go in
 * through add_page, finish yields the file, and the test compares keys, page sizes and decoded
 * pixels with what went in, then runs the object audit on the same bytes. A second test covers
 * refused input and a repeated finish.
 */
#include "burn_in/image_pdf_writer.hpp"
#include "audit/leak_audit_objects.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvel::pdf::burn_in {
namespace {

// A w x h RGBA picture whose pixels encode their position.
std::vector<std::uint8_t> picture(std::uint32_t w, std::uint32_t h) {
  // Four bytes per pixel, row by row from the top. Pixel (5, 3) holds 5, 3, 6, 255, so swapped
  // axes, channels or rows show up in the comparison.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = 255;
    }
  return px;
}

TEST(ImageOnlyPdfWriter, PagesHoldOnePictureEachAndNothingElse) {
  const auto first = picture(40, 30);
  const auto second = picture(17, 50);
  ImageOnlyPdfWriter writer;
  ASSERT_TRUE(writer.add_page(first, 40, 30, 595.28f, 841.89f));
  ASSERT_TRUE(writer.add_page(second, 17, 50, 1.0f, 300.0f));
  auto out = writer.finish();
  ASSERT_TRUE(out.has_value()) << out.error().message;

  QPDF pdf;
  // qpdf reads from this buffer without copying it, so out has to outlive pdf.
  pdf.processMemoryFile("out", out->data(), out->size());
  EXPECT_FALSE(pdf.getTrailer().hasKey("/Info"));
  // Exact key sets are compared, so any extra entry, such as /Metadata in the catalog, fails the
  // test.
  EXPECT_EQ(pdf.getRoot().getKeys(), (std::set<std::string>{"/Pages", "/Type"}));
  const auto& pages = pdf.getAllPages();
  ASSERT_EQ(pages.size(), 2u);

  const std::vector<std::uint8_t>* sources[] = {&first, &second};
  const float sizes[][2] = {{595.28f, 841.89f}, {1.0f, 300.0f}};
  for (std::size_t i = 0; i < 2; ++i) {
    QPDFObjectHandle page = pages[i];
    EXPECT_EQ(page.getKeys(), (std::set<std::string>{"/Contents", "/MediaBox", "/Parent", "/Resources", "/Type"}));
    QPDFObjectHandle box = page.getKey("/MediaBox");
    EXPECT_NEAR(box.getArrayItem(2).getNumericValue(), sizes[i][0], 1e-3);
    EXPECT_NEAR(box.getArrayItem(3).getNumericValue(), sizes[i][1], 1e-3);
    QPDFObjectHandle resources = page.getKey("/Resources");
    EXPECT_EQ(resources.getKeys(), (std::set<std::string>{"/XObject"}));
    const auto images = QPDFPageObjectHelper(page).getImages();
    ASSERT_EQ(images.size(), 1u);
    QPDFObjectHandle image = images.begin()->second;
    const auto data = image.getStreamData(qpdf_dl_generalized);
    const auto& src = *sources[i];
    // The source has four bytes per pixel and the stored picture three, alpha being dropped: 40 ×
    // 30 pixels are 4800 bytes in and 3600 out.
    ASSERT_EQ(data->getSize(), src.size() / 4 * 3);
    // Gathers all comparisons in one flag, so a wrong picture gives one failure per page and not
    // one per byte.
    bool same = true;
    for (std::size_t p = 0; p < src.size() / 4; ++p)
      for (int c = 0; c < 3; ++c) same = same && data->getBuffer()[p * 3 + c] == src[p * 4 + c];
    EXPECT_TRUE(same) << "page " << i + 1;
  }

  std::vector<std::string> checked;
  const auto needles = build_needles(std::vector<std::string>{"Jan Peeters"});
  auto audited = audit::audit_pdf_objects(out->bytes(), needles, checked);
  ASSERT_TRUE(audited.has_value());
  EXPECT_TRUE(audited->findings.empty());
}

TEST(ImageOnlyPdfWriter, Refusals) {
  const auto px = picture(4, 4);
  ImageOnlyPdfWriter writer;
  // A 4 × 4 picture needs 64 bytes; 40 are given.
  auto short_buffer = writer.add_page(std::span(px).first(40), 4, 4, 10.0f, 10.0f);
  ASSERT_FALSE(short_buffer);
  EXPECT_EQ(short_buffer.error().kind, WriterError::Kind::Image);
  // Only the height is bad, so the refusal cannot come from the picture or the width.
  for (float bad : {std::nanf(""), INFINITY, 0.0f, 20000.0f}) {
    auto page = writer.add_page(px, 4, 4, 10.0f, bad);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().kind, WriterError::Kind::PageSize);
  }
  // Refused pages do not stop finish from succeeding, but it works only once per writer.
  ASSERT_TRUE(writer.finish());
  EXPECT_FALSE(writer.finish());
}

}  // namespace
}  // namespace quorvel::pdf::burn_in
