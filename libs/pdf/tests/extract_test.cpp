// Extraction over real PDFs (made at test time) and a scripted OCR provider.
#include "fake_ocr.hpp"
#include <quorvel/testsupport/pdf_fixtures.hpp>
#include <quorvel/testsupport/picture_ocr.hpp>

#include <quorvel/image/image.hpp>
#include <quorvel/pdf/extract.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace quorvel::pdf {
namespace {

using testing::Bytes;
using testing::PageLayout;
using testing::ScriptedOcr;

// A page of one line with `visible` non-white-space characters.
PageLayout line_page(std::size_t visible) {
  std::string text;
  for (std::size_t i = 0; i < visible; ++i) {
    // The space comes on top of the count, so 30 visible characters give three words of ten
    // letters and a string of 32 characters.
    if (i > 0 && i % 10 == 0) text += ' ';
    text += static_cast<char>('a' + i % 10);
  }
  return PageLayout{.runs = {{72, 100, text}}};
}

// Holds 64 visible characters in 9 + 5 words, well above the limit of 30, so the page counts as
// digital unless something else on it calls for recognition.
const PageLayout kDigital{.runs = {{72, 100, "Patient Jane Doe was seen on the ward today."},
                                 {72, 130, "Discharge planned for next week."}}};

// Uses a single worker so that the scripted answers reach the pages in page order.
Result<ocr::OcrDocument, PdfError> extract(const Bytes& pdf, const ScriptedOcr& ocr) {
  return extract::extract_pdf_document(pdf, ocr, {.ocr_workers = 1});
}

// Pins the limit from both sides. White space does not count: the 29-character page has two more
// characters as spaces and is still recognised.
TEST(Extract, ThirtyVisibleCharactersAreDigitalTwentyNineAreRecognised) {
  struct Case {
    std::size_t visible;
    const char* mode;
    std::size_t ocr_calls;
  };
  for (const Case c : {Case{30, "digital", 0}, Case{29, "ocr", 1}}) {
    ScriptedOcr ocr;
    // Queued in both cases, but the digital page must leave it unused, which the count of images
    // proves.
    ocr.then(ScriptedOcr::page("recognised text"));
    auto doc = extract(testing::make_text_pdf({line_page(c.visible)}), ocr);
    ASSERT_TRUE(doc) << doc.error().message();
    ASSERT_EQ(doc->pages.size(), 1u);
    EXPECT_EQ(doc->pages[0].mode, c.mode) << c.visible;
    EXPECT_EQ(ocr.images.size(), c.ocr_calls) << c.visible;
    EXPECT_EQ(doc->ocr_used, c.ocr_calls > 0);
  }
}

TEST(Extract, DigitalPageKeepsLayerTextAndWords) {
  ScriptedOcr ocr;
  auto doc = extract(testing::make_text_pdf({kDigital}), ocr);
  ASSERT_TRUE(doc) << doc.error().message();
  const auto& p = doc->pages.at(0);
  EXPECT_EQ(p.page, 1u);
  EXPECT_EQ(p.text, "Patient Jane Doe was seen on the ward today.\nDischarge planned for next week.");
  EXPECT_FLOAT_EQ(p.width_pt, 595.28f);
  EXPECT_FLOAT_EQ(p.height_pt, 841.89f);
  ASSERT_EQ(p.words.size(), 14u);
  EXPECT_EQ(p.words[1].text, "Jane");
  // Layer words carry no confidence and OCR words do, which is how the two can be told apart in
  // one list.
  EXPECT_FALSE(p.words[1].confidence);
  EXPECT_EQ(doc->combined_text, p.text);
  EXPECT_EQ(doc->page_count, 1u);
  EXPECT_TRUE(ocr.images.empty());
}

// "Page 1" has only five visible characters, so the page is recognised. The OCR text replaces the
// layer text, yet the layer words are kept after the OCR words.
TEST(Extract, SparsePageTakesOcrTextAndWordsBeforeLayerWords) {
  ScriptedOcr ocr;
  ocr.then(ScriptedOcr::page("  Scanned letter  \n", {{"Scanned", 0.9f, ocr::NormBox::clamped(0.1f, 0.1f, 0.2f, 0.05f)}}));
  auto doc = extract(testing::make_text_pdf({PageLayout{.runs = {{72, 100, "Page 1"}}}}), ocr);
  ASSERT_TRUE(doc) << doc.error().message();
  const auto& p = doc->pages.at(0);
  EXPECT_EQ(p.mode, "ocr");
  EXPECT_EQ(p.text, "  Scanned letter  \n");  // as recognised, not trimmed
  // One OCR word, then "Page" and "1" from the layer.
  ASSERT_EQ(p.words.size(), 3u);
  EXPECT_EQ(p.words[0].text, "Scanned");
  EXPECT_EQ(p.words[0].confidence, 0.9f);
  EXPECT_EQ(p.words[1].text, "Page");
  // Trimming happens only when the pages are joined; the page's own text above keeps its spaces
  // and line end.
  EXPECT_EQ(doc->combined_text, "Scanned letter");
  // The provider saw the page at 200 dpi.
  ASSERT_EQ(ocr.images.size(), 1u);
  auto png = image::decode_png_rgba(ocr.images[0]);
  ASSERT_TRUE(png);
  // 595.28 pt × 200 / 72 is 1653.6 and 841.89 pt × 200 / 72 is 2338.6, which come to 1654 and 2339
  // whole pixels.
  EXPECT_EQ(png->width(), 1654);
  EXPECT_EQ(png->height(), 2339);
}

// The page has an image but no text. An answer of white space alone is stored as an empty text,
// unlike the padded text of the sparse page, which is kept as it came.
TEST(Extract, ScanWithNothingRecognisedIsAnEmptyOcrPage) {
  ScriptedOcr ocr;
  ocr.then(ScriptedOcr::page(" \n "));
  auto doc = extract(testing::with_image(testing::make_text_pdf({PageLayout{}}), 0, 0), ocr);
  ASSERT_TRUE(doc) << doc.error().message();
  EXPECT_EQ(doc->pages.at(0).mode, "ocr");
  EXPECT_EQ(doc->pages.at(0).text, "");
  EXPECT_TRUE(doc->pages.at(0).words.empty());
  EXPECT_EQ(doc->combined_text, "");
}

// The first OCR line matches a layer line once case and runs of spaces are ignored, so it is left
// out. OCR lines are compared with the layer and not with each other: both "Logo Clinic" lines
// stay, and the blank one between them goes.
TEST(Extract, PageWithLogoMergesOnlyNewOcrLines) {
  ScriptedOcr ocr;
  ocr.then(ScriptedOcr::page("PATIENT  jane doe WAS seen on the ward today.\r\nLogo Clinic\n\nLogo Clinic\n"));
  auto doc = extract(testing::with_image(testing::make_text_pdf({kDigital}), 0, 0), ocr);
  ASSERT_TRUE(doc) << doc.error().message();
  const auto& p = doc->pages.at(0);
  EXPECT_EQ(p.mode, "mixed");
  EXPECT_EQ(p.text,
            "Patient Jane Doe was seen on the ward today.\nDischarge planned for next week.\nLogo Clinic\nLogo Clinic");
  EXPECT_EQ(p.words.size(), 14u);  // layer words, then the (here none) OCR words
}

// No answer is scripted, so the provider returns empty text and the mode alone shows whether the
// image was found. Behind a ninth form it is not, and the page stays digital.
TEST(Extract, ImagesAreFoundThroughEightNestedFormsNotNine) {
  for (const auto& [forms, mode] : {std::pair{0, "mixed"}, {2, "mixed"}, {8, "mixed"}, {9, "digital"}}) {
    ScriptedOcr ocr;
    auto doc = extract(testing::with_image(testing::make_text_pdf({kDigital}), 0, forms), ocr);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_EQ(doc->pages.at(0).mode, mode) << forms << " forms";
  }
}

// The base page is digital by itself, so "mixed" can only come from what each fixture adds. A link
// adds nothing to recognise and leaves the mode as it was.
TEST(Extract, AnnotationsWithAppearanceAndFilledFieldsAreRecognised) {
  struct Case {
    const char* name;
    Bytes pdf;
    const char* mode;
  };
  const Bytes base = testing::make_text_pdf({kDigital});
  const Case cases[] = {
      {"annotation the renderer draws without appearance", testing::with_annotation(base, 0, false), "mixed"},
      {"annotation with appearance", testing::with_annotation(base, 0, true), "mixed"},
      {"filled field", testing::with_filled_field(base, 0), "mixed"},
      {"filled field drawn by the renderer", testing::with_filled_field(base, 0, false), "mixed"},
      {"link", testing::with_link(base, 0), "digital"},
  };
  for (const auto& c : cases) {
    ScriptedOcr ocr;
    ocr.then(ScriptedOcr::page("Jane Doe"));
    auto doc = extract(c.pdf, ocr);
    ASSERT_TRUE(doc) << c.name << ": " << doc.error().message();
    EXPECT_EQ(doc->pages.at(0).mode, c.mode) << c.name;
  }
}

TEST(Extract, BlankMiddlePageLeavesOneBlankLineBetweenTheOthers) {
  ScriptedOcr ocr;
  auto doc = extract(testing::make_text_pdf({kDigital, PageLayout{}, line_page(40)}), ocr);
  ASSERT_TRUE(doc) << doc.error().message();
  ASSERT_EQ(doc->page_count, 3u);
  EXPECT_EQ(doc->pages[1].page, 2u);
  EXPECT_EQ(doc->pages[1].mode, "ocr");
  EXPECT_EQ(doc->pages[1].text, "");
  // The empty page is left out of the joined text. If it took part, there would be two separators
  // and four line ends in a row.
  EXPECT_EQ(doc->combined_text, doc->pages[0].text + "\n\n" + doc->pages[2].text);
  EXPECT_TRUE(ocr.images.empty());  // a blank page has nothing to recognise
}

// One failed page fails the whole document, and the text already recognised on page one is not
// returned.
TEST(Extract, OcrFailureNamesThePage) {
  ScriptedOcr ocr;
  ocr.then(ScriptedOcr::page("one"));
  ocr.then(std::unexpected(ocr::OcrError::execution("sidecar crashed")));
  auto doc = extract(testing::make_text_pdf({line_page(5), line_page(5), line_page(5)}), ocr);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().kind, PdfError::Kind::Ocr);
  // Three layers add their part: the PdfError prefix, the page number, and the OcrError's own
  // prefix before the scripted text.
  EXPECT_EQ(doc.error().message(), "OCR error: Page 2 OCR failed: OCR execution failed: sidecar crashed");
}

TEST(Extract, DamagedFilesGiveAClearError) {
  const Bytes good = testing::make_text_pdf({kDigital, kDigital});
  const std::string junk = "%PDF-1.7\nthis is not a PDF at all";
  struct Case {
    const char* name;
    Bytes pdf;
  };
  const Case cases[] = {
      {"empty", {}},
      {"junk", Bytes(junk.begin(), junk.end())},
      {"header only", Bytes(good.begin(), good.begin() + 9)},
  };
  for (const auto& c : cases) {
    ScriptedOcr ocr;
    auto doc = extract(c.pdf, ocr);
    ASSERT_FALSE(doc) << c.name;
    // Finding the prefix at position 0 is a starts-with test. The reason after it depends on the
    // damage and is left open.
    EXPECT_EQ(doc.error().message().rfind("PDFium error: Failed to load PDF from memory: ", 0), 0u)
        << c.name << ": " << doc.error().message();
  }
  // Cut anywhere, a file either fails with an error or reads as what is left.
  for (std::size_t cut : {good.size() / 4, good.size() / 2, good.size() - 40}) {
    ScriptedOcr ocr;
    auto doc = extract(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), ocr);
    if (!doc) {
      EXPECT_EQ(doc.error().kind, PdfError::Kind::Pdfium) << cut;
    }
  }
}

// Neither trusted as digital nor handed to the renderer: the page is refused.
TEST(Extract, ContentBeyondTheDecompressionBudgetRefusesThePage) {
  ScriptedOcr ocr;
  // 80 MiB against a budget of 64 MiB. The page also has enough text to be digital, which shows
  // that the budget overrides the text count.
  auto doc = extract(testing::with_huge_content(testing::make_text_pdf({kDigital}), 0, std::size_t{80} << 20), ocr);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().message(),
            "PDFium error: Failed to load PDF page 1: page content is more than 64 MiB (each stream counted as often "
            "as it is drawn)");
  EXPECT_TRUE(ocr.images.empty());
}

// Pages told apart by their width, each with a little text: sparse, so recognised.
Bytes pages_by_width(int count) {
  std::vector<PageLayout> pages;
  // 36 pt are exactly 100 pixels at 200 dpi, so each page is 100 pixels wider than the one before.
  for (int n = 1; n <= count; ++n) pages.push_back({.width = 100.0 + 36 * n, .height = 200, .runs = {{10, 20, "p"}}});
  return testing::make_text_pdf(pages);
}

// Undoes the width formula: 100 pt are about 278 pixels, so page 1 at 136 pt is about 378 pixels
// wide and (378 - 278) / 100 gives 1. Rounding absorbs a pixel of difference.
int page_of(const image::Image& img) { return static_cast<int>(std::lround((img.width() - 278) / 100.0)); }

TEST(Extract, PagesAreRecognisedSeveralAtOnceAndComeOutInPageOrder) {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int most = 0;
  testing::PictureOcr ocr([&](const image::Image& img) -> std::expected<std::string, std::string> {
    const int n = page_of(img);
    std::unique_lock lock(mutex);
    // The callback runs on several worker threads, so both counters change only under the mutex.
    // The notification wakes page 1 when a second recognition has begun.
    most = std::max(most, ++running);
    changed.notify_all();
    // The first page waits for a second one to be recognised beside it (on a
    // slow machine the renderer may otherwise never get ahead); a serial
    // scheduler leaves it alone until the wait runs out.
    if (n == 1) changed.wait_for(lock, std::chrono::seconds(20), [&] { return running > 1; });
    // Sleeping with the lock held would let the recognitions through one at a time and hide the
    // overlap that is being measured.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * (13 - n)));  // early pages finish last
    lock.lock();
    --running;
    return "text of page " + std::to_string(n);
  });
  auto doc = extract::extract_pdf_document(pages_by_width(12), ocr, {.ocr_workers = 3});
  ASSERT_TRUE(doc) << doc.error().message();
  ASSERT_EQ(doc->pages.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(doc->pages[i].page, i + 1);
    EXPECT_EQ(doc->pages[i].text, "text of page " + std::to_string(i + 1));
  }
  EXPECT_TRUE(doc->combined_text.starts_with("text of page 1\n\ntext of page 2\n\n"));
  EXPECT_EQ(ocr.calls(), 12);
  EXPECT_GT(most, 1);
  EXPECT_LE(most, 3);
  // Creating a session for each page would give 12 here.
  EXPECT_LE(ocr.sessions(), 3);  // one per worker: a recogniser serves many pages
}

TEST(Extract, TheFirstFailingPageInPageOrderIsReported) {
  testing::PictureOcr ocr([&](const image::Image& img) -> std::expected<std::string, std::string> {
    const int n = page_of(img);
    // Page 4 sleeps 30 ms and page 3 sleeps 40 ms, so when they run side by side page 4 fails
    // first. The error must still name page 3, as the result may not depend on timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * (7 - n)));
    if (n == 3 || n == 4) return std::unexpected("sidecar failed on " + std::to_string(n));
    return std::string("text");
  });
  auto doc = extract::extract_pdf_document(pages_by_width(6), ocr, {.ocr_workers = 4});
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().message(), "OCR error: Page 3 OCR failed: OCR execution failed: sidecar failed on 3");

  // A recognition that throws fails its page the same way.
  testing::PictureOcr throwing([&](const image::Image& img) -> std::expected<std::string, std::string> {
    // An exception that left a worker thread would end the program, so it has to be caught and
    // turned into an error. Its text follows the page number directly, without the OcrError prefix
    // seen above.
    if (page_of(img) == 2) throw std::runtime_error("out of memory");
    return std::string("text");
  });
  auto thrown = extract::extract_pdf_document(pages_by_width(4), throwing, {.ocr_workers = 2});
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().message(), "OCR error: Page 2 OCR failed: out of memory");
}

// Empty pages of 1 × 1 pt, as a generator may make them by the thousand:
// none starts a recogniser, and each reads as an empty recognised page.
TEST(Extract, BlankPagesAreNotRecognised) {
  std::vector<PageLayout> pages(300, PageLayout{.width = 1, .height = 1, .runs = {}});
  pages.push_back({.width = 136, .height = 200, .runs = {{10, 20, "p"}}});
  // Answers "Anna" to whatever it is given, so a blank page that was sent by mistake would show up
  // in its text as well as in the call count.
  testing::PictureOcr ocr([](const image::Image&) -> std::expected<std::string, std::string> { return "Anna"; });
  auto doc = extract::extract_pdf_document(testing::make_text_pdf(pages), ocr);
  ASSERT_TRUE(doc) << doc.error().message();
  ASSERT_EQ(doc->page_count, 301u);
  for (std::size_t i = 0; i < 300; ++i) {
    EXPECT_EQ(doc->pages[i].page, i + 1);
    EXPECT_EQ(doc->pages[i].mode, "ocr");
    EXPECT_EQ(doc->pages[i].text, "");
    EXPECT_TRUE(doc->pages[i].words.empty());
  }
  EXPECT_EQ(doc->pages[300].text, "Anna");
  EXPECT_EQ(doc->combined_text, "Anna");
  // One recognised page among 301 is enough to set this.
  EXPECT_TRUE(doc->ocr_used);
  EXPECT_EQ(ocr.calls(), 1);
  EXPECT_EQ(ocr.sessions(), 1);
}

}  // namespace
}  // namespace quorvel::pdf
