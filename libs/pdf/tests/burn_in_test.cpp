/*
 * Checks burn_in_redact_pdf from end to end on small generated PDFs. The output is examined in
 * three ways: its structure through qpdf, its readable text through PDFium, and its painted areas
 * by rendering the page and counting black pixels. Where word boxes are needed, they come from
 * extracting the same source first. Other cases cover a target that has no box and a source that
 * cannot be loaded.
 */
#include "quorvel/pdf/burn_in.hpp"

#include <quorvel/testsupport/picture_ocr.hpp>
#include <quorvel/testsupport/qpdf_fixtures.hpp>
#include "quorvel/pdf/extract.hpp"
#include "quorvel/pdf/pdfium_loader.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace quorvel::pdf::burn_in {
namespace {

using testing::FixturePage;
using testing::FixtureLayout;

// The span borrows from the string, which must outlive its use.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The second line holds "JD" as a word and the same letters inside "adjdb", so a plain substring
// match would show up as a wrongly painted word.
const char* const kLetter =
    "BT /F1 14 Tf 20 150 Td (Patient: Jan Peeters, born in Gent) Tj ET "
    "BT /F1 14 Tf 20 110 Td (JD signed the adjdb form today.) Tj ET";
const char* const kPlain = "BT /F1 14 Tf 20 150 Td (Nothing to see on this page, really.) Tj ET";

std::string letter_pdf(const char* content = kLetter) {
  FixtureLayout layout;
  layout.pages = {FixturePage(content)};
  layout.pages[0].width = 300;
  layout.pages[0].height = 200;
  return testing::make_fixture_pdf(layout);
}

ocr::OcrDocument extract(const std::string& pdf) {
  testing::PictureOcr no_ocr([](const image::Image&) -> std::expected<std::string, std::string> {
    return std::unexpected(std::string("not expected"));
  });
  auto doc = extract::extract_pdf_document(bytes_of(pdf), no_ocr);
  EXPECT_TRUE(doc.has_value()) << (doc ? "" : doc.error().message());
  return doc ? *doc : ocr::OcrDocument{};
}

// The share of fully black pixels inside `box` on page 1 of `pdf` rendered
// at `dpi`.
double black_share(std::span<const std::uint8_t> pdf, const ocr::NormBox& box, std::uint16_t dpi) {
  auto pdfium = pdfium_loader::load_pdfium();
  auto doc = pdfium->load_document(pdf);
  auto page = doc->load_page(0);
  const auto px = extract::page_pixel_size(page->width(), page->height(), dpi / 72.0f);
  auto bitmap = page->render_rgba(static_cast<int>(px.width), static_cast<int>(px.height));
  // Rounding inwards leaves out pixels the box covers in part. On a picture 625 pixels wide, a box
  // from 0.5 to 0.75 spans 312.5 to 468.75, so columns 313 to 467 are counted.
  const auto x0 = static_cast<std::uint32_t>(std::ceil(box.x * px.width));
  const auto x1 = static_cast<std::uint32_t>(std::floor((box.x + box.width) * px.width));
  const auto y0 = static_cast<std::uint32_t>(std::ceil(box.y * px.height));
  const auto y1 = static_cast<std::uint32_t>(std::floor((box.y + box.height) * px.height));
  std::size_t black = 0;
  std::size_t all = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x, ++all) {
      const std::uint8_t* p = bitmap->pixels().data() + static_cast<std::size_t>(y) * bitmap->stride() + x * 4;
      black += p[0] < 16 && p[1] < 16 && p[2] < 16;
    }
  // A box without a whole pixel gives 0, which fails the checks for a painted area instead of
  // dividing by zero.
  return all ? static_cast<double>(black) / static_cast<double>(all) : 0.0;
}

TEST(BurnIn, PagesBecomeOnePictureOfTheSourceSizeAtTheLimitedResolution) {
  FixtureLayout layout;
  layout.pages = {FixturePage(kLetter), FixturePage(kPlain)};
  layout.pages[0].width = 595.28f;
  layout.pages[0].height = 841.89f;
  layout.pages[1].width = 612.0f;
  layout.pages[1].height = 792.0f;
  const std::string source = testing::make_fixture_pdf(layout);
  struct Case {
    std::uint16_t dpi;
    long a4_width;
    long letter_width;
  };
  // Requests of 100 and 600 dpi are limited to 150 and 300. A width of 612 points then gives 612 *
  // 150 / 72 = 1275 pixels, and 595.28 points give 1240.17, rounded to 1240.
  for (const Case c : {Case{100, 1240, 1275}, Case{600, 2480, 2550}, Case{200, 1654, 1700}}) {
    const std::vector<std::string> terms = {"Jan Peeters"};
    auto out = burn_in_redact_pdf(bytes_of(source), terms, {}, {}, c.dpi);
    ASSERT_TRUE(out.has_value()) << out.error().message();

    QPDF pdf;
    // QPDF reads from this memory without copying it, so out must outlive pdf.
    pdf.processMemoryFile("out", out->data(), out->size());
    std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    const long widths[] = {c.a4_width, c.letter_width};
    for (std::size_t i = 0; i < 2; ++i) {
      QPDFObjectHandle box = pages[i].getKey("/MediaBox");
      EXPECT_NEAR(box.getArrayItem(2).getNumericValue(), layout.pages[i].width, 1e-3);
      EXPECT_NEAR(box.getArrayItem(3).getNumericValue(), layout.pages[i].height, 1e-3);
      auto images = QPDFPageObjectHelper(pages[i]).getImages();
      ASSERT_EQ(images.size(), 1u);
      EXPECT_EQ(images.begin()->second.getDict().getKey("/Width").getIntValue(), widths[i]) << c.dpi;
      EXPECT_FALSE(pages[i].hasKey("/Annots"));
    }
    // Nothing PDFium could read as text.
    auto pdfium = pdfium_loader::load_pdfium();
    auto doc = pdfium->load_document(out->bytes());
    for (int i = 0; i < 2; ++i) {
      auto text = doc->load_page(i)->load_text_page();
      ASSERT_TRUE(text.has_value());
      // Holds for the second page too, which contains none of the terms: pages become pictures
      // whether or not something is painted on them.
      EXPECT_EQ(text->char_count(), 0);
    }
  }
}

TEST(BurnIn, PaintsEveryOccurrenceAndWholeWordInitials) {
  const std::string source = letter_pdf();
  const ocr::OcrDocument extracted = extract(source);
  ASSERT_EQ(extracted.pages.size(), 1u);
  const std::vector<std::string> terms = {"Jan Peeters", "JD", "x"};
  auto out = burn_in_redact_pdf(bytes_of(source), terms, extracted.pages, {}, 200);
  ASSERT_TRUE(out.has_value()) << out.error().message();

  std::map<std::string, double> share;
  // Uses the boxes that were passed to the redaction. Painted words come out almost wholly black,
  // while the strokes of ordinary letters fill a smaller part of their box, hence the two
  // thresholds.
  for (const ocr::OcrWord& w : extracted.pages[0].words) share[w.text] = black_share(out->bytes(), w.bbox, 200);
  EXPECT_GT(share.at("Jan"), 0.95);
  EXPECT_GT(share.at("Peeters,"), 0.95);
  EXPECT_GT(share.at("JD"), 0.95);
  EXPECT_LT(share.at("adjdb"), 0.6);  // "jd" inside a word is not the initials
  EXPECT_LT(share.at("Gent"), 0.6);
  EXPECT_LT(share.at("signed"), 0.6);
}

// The name is in the stored page text but not in the PDF itself, so that text alone causes the
// refusal. The line feed and the double blank show that white space does not have to match the
// term exactly.
TEST(BurnIn, ReadableTermWithoutABoxRefusesTheExportUnlessThePageHasManualBoxes) {
  const std::string source = letter_pdf(kPlain);
  ocr::OcrPage stored;
  stored.page = 1;
  stored.text = "Nothing to see.\nMarie  Claes";  // read by OCR, but no word boxes
  const std::vector<ocr::OcrPage> pages = {stored};

  const std::vector<std::string> terms = {"Marie Claes"};
  auto refused = burn_in_redact_pdf(bytes_of(source), terms, pages, {}, 150);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), PdfError::unboxed_target("Marie Claes", 1));

  const ocr::NormBox manual{0.5f, 0.5f, 0.25f, 0.25f};
  // Page numbers count from 1 here. One manual box on the page is enough for the export to go
  // ahead, although it is not tied to the term.
  const std::vector<PageRedactionBoxes> boxes = {{1, {manual}}};
  auto painted = burn_in_redact_pdf(bytes_of(source), terms, pages, boxes, 150);
  ASSERT_TRUE(painted.has_value()) << painted.error().message();
  EXPECT_GT(black_share(painted->bytes(), manual, 150), 0.99);

  // A one-character term is ignored; two characters count only as a word.
  stored.text = "x\nadjdb";
  const std::vector<ocr::OcrPage> short_pages = {stored};
  // A plain substring search would find both terms in the stored text, and with no boxes there the
  // export would be refused.
  const std::vector<std::string> short_terms = {"x", "JD"};
  EXPECT_TRUE(burn_in_redact_pdf(bytes_of(source), short_terms, short_pages, {}, 150).has_value());
}

TEST(BurnIn, UnloadableSourceIsAPdfiumError) {
  const std::string junk = "not a pdf";
  auto out = burn_in_redact_pdf(bytes_of(junk), {}, {}, {}, 200);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().kind, PdfError::Kind::Pdfium);
  // Just the start of the message is compared, as the rest describes the particular failure.
  EXPECT_THAT(out.error().text, ::testing::StartsWith("Failed to load PDF from memory: "));
}

}  // namespace
}  // namespace quorvel::pdf::burn_in
