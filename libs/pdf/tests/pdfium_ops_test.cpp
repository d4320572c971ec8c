// The operations burn-in and the audit rely on: search with rectangles,
// page text, rendering to RGBA, the bitmap cap.
#include <quorvel/testsupport/pdf_fixtures.hpp>

#include <quorvel/pdf/extract.hpp>
#include <quorvel/pdf/pdfium_loader.hpp>

#include <gtest/gtest.h>

namespace quorvel::pdf {
namespace {

using testing::Bytes;

// Each test calls open() once and then works on page 0; the members are declared from the buffer
// up to the text page, so each one is destroyed before what it was made from.
class PdfiumOps : public ::testing::Test {
 protected:
  // The bytes are copied into the fixture before the document is loaded from them, so the buffer
  // outlives the document even when the caller passes a temporary.
  void open(const Bytes& pdf) {
    bytes_ = pdf;
    pdfium_.emplace(std::move(*pdfium_loader::load_pdfium()));
    doc_.emplace(std::move(*pdfium_->load_document(bytes_)));
    page_.emplace(std::move(*doc_->load_page(0)));
  }
  // Released in the reverse order of opening: the text page belongs to the page, the page to the
  // document, and the document needs the library still loaded.
  void TearDown() override {
    text_.reset();
    page_.reset();
    doc_.reset();
    pdfium_.reset();
  }
  // Made on first use and then kept, so rendering tests never load a text page. It needs an open
  // page and stays tied to the one that was open at the first call.
  const TextPage& text() {
    if (!text_) text_.emplace(std::move(*page_->load_text_page()));
    return *text_;
  }

  Bytes bytes_;
  std::optional<Pdfium> pdfium_;
  std::optional<Document> doc_;
  std::optional<Page> page_;
  std::optional<TextPage> text_;
};

const testing::PageLayout kPage{.runs = {{72, 100, "Patient Jane Doe, seen by Edward in ward 7 today."},
                                       {72, 130, "Plan: see Jane Doe again next week."}}};

TEST_F(PdfiumOps, SearchFindsEveryMatchCaseInsensitivelyInsideWords) {
  open(testing::make_text_pdf({kPage}));
  struct Case {
    const char* needle;
    std::size_t matches;
  };
  // "ward" counts twice because "Edward" contains it, while "Janet" finds nothing although "Jane"
  // is there. "today. plan" matches across the line break, so a blank in the needle also stands
  // for a line end.
  const Case cases[] = {{"jane doe", 2}, {"JANE DOE", 2}, {"ward", 2}, {"Janet", 0}, {"today. plan", 1}, {"7", 1}};
  for (const auto& c : cases) {
    auto found = text().find_all(c.needle);
    ASSERT_TRUE(found) << c.needle;
    EXPECT_EQ(found->size(), c.matches) << c.needle;
  }
  auto across = text().find_all("today. plan");
  ASSERT_EQ(across->size(), 1u);
  EXPECT_EQ(across->front().rects.size(), 2u);  // one per line
}

TEST_F(PdfiumOps, SearchRectanglesCoverTheMatchedWords) {
  const Bytes pdf = testing::make_text_pdf({kPage});
  open(pdf);
  auto found = text().find_all("Jane Doe");
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 2u);
  ASSERT_EQ(found->front().rects.size(), 1u);
  // PDF sizes are in points, 72 to the inch, so this scale gives the page at 200 pixels per inch:
  // 72 points become 200 pixels.
  const auto px = extract::page_pixel_size(page_->width(), page_->height(), 200.0f / 72.0f);
  const auto box = extract::pdf_rect_to_norm_box(*page_, found->front().rects[0], px.width, px.height);
  ASSERT_TRUE(box);
  // The same words through the character boxes.
  const int first = found->front().char_index;
  auto jane = extract::pdf_rect_to_norm_box(*page_, *text().best_char_box(first), px.width, px.height);
  // The last character is at first + count - 1; for the 8 characters of "Jane Doe" that is first +
  // 7.
  auto last = extract::pdf_rect_to_norm_box(
      *page_, *text().best_char_box(first + found->front().char_count - 1), px.width, px.height);
  ASSERT_TRUE(jane && last);
  // Left and top edges are compared with the "J", the right edge with the final "e"; the tolerance
  // is in normalised units, not pixels.
  EXPECT_NEAR(box->x, jane->x, 1e-3);
  EXPECT_NEAR(box->x + box->width, last->x + last->width, 1e-3);
  EXPECT_NEAR(box->y, jane->y, 1e-3);
}

TEST_F(PdfiumOps, PageTextHoldsEveryLine) {
  open(testing::make_text_pdf({kPage}));
  const std::string t = text().page_text();
  EXPECT_NE(t.find("Patient Jane Doe, seen by Edward in ward 7 today."), std::string::npos) << t;
  EXPECT_NE(t.find("Plan: see Jane Doe again next week."), std::string::npos) << t;
}

TEST_F(PdfiumOps, RendersRgbaOnWhite) {
  open(testing::make_text_pdf({testing::PageLayout{
      .width = 200, .height = 100, .runs = {{10, 60, "\u2588\u2588\u2588", 40, 1.0, 0.0, 0.0}}}}));
  auto bitmap = page_->render_rgba(400, 200);
  ASSERT_TRUE(bitmap) << bitmap.error();
  // 400 pixels of 4 bytes with no padding; the offsets computed below rely on exactly this stride.
  ASSERT_EQ(bitmap->stride(), 1600);
  const auto px = bitmap->pixels();
  auto at = [&](int x, int y) { return &px[static_cast<std::size_t>(y) * 1600 + static_cast<std::size_t>(x) * 4]; };
  const std::uint8_t* corner = at(399, 199);
  EXPECT_EQ(std::vector<int>(corner, corner + 4), (std::vector<int>{255, 255, 255, 255}));
  // The 200 by 100 point page is drawn at double size, so this pixel lies at point (30, 50). Red
  // also proves the channel order, which the white corner cannot: swapped channels would give 0,
  // 0, 255.
  const std::uint8_t* red = at(60, 100);  // inside the first block glyph
  EXPECT_EQ(std::vector<int>(red, red + 4), (std::vector<int>{255, 0, 0, 255}));
}

TEST_F(PdfiumOps, RefusesBitmapsBeyondThePixelCap) {
  open(testing::make_text_pdf({kPage}));
  EXPECT_FALSE(page_->render_rgba(20000, 20000));  // 400 million pixels
  // Only 400,000 pixels in all, so the refusal can come from the side length alone.
  EXPECT_FALSE(page_->render_rgba(40000, 10));     // past the side limit
  EXPECT_TRUE(page_->render_rgba(10, 10));
}

}  // namespace
}  // namespace quorvel::pdf
