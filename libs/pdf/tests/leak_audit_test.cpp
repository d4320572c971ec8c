/*
 * Builds small PDFs at test time, runs the leak audit over them with a scripted recogniser, and
 * compares the report or the error text exactly. Each fixture decides which of the audit's sources
 * can see a term: drawn text reaches the content stream and the text layer, while a scripted
 * answer reaches the OCR step alone. Sleeps inside the scripted answers reverse the finishing
 * order of pages, so that results in page order can't come about by chance. Counters on the
 * recogniser and the detector show how much work was done as well as what was found.
 */
#include "quorvel/pdf/leak_audit.hpp"

#include <quorvel/testsupport/picture_ocr.hpp>
#include <quorvel/testsupport/qpdf_fixtures.hpp>
#include "quorvel/pdf/burn_in.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace quorvel::pdf::audit {
namespace {

using testing::FixturePage;
using testing::FixtureLayout;
using ::testing::ElementsAre;

// Borrows the string's memory without copying it, so the string has to outlive the span. The tests
// therefore keep each PDF in a named variable instead of passing a temporary.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The answer holds its own copy of the text and ignores the picture, so each recognised page reads
// the same.
testing::PictureOcr::Answer says(std::string text) {
  return [text](const image::Image&) -> std::expected<std::string, std::string> { return text; };
}

TEST(LeakAudit, BurnInOutputWithoutTermsPassesWithoutOcr) {
  FixtureLayout layout;
  layout.info = {{"Title", "Letter"}};
  layout.pages = {FixturePage("BT /F1 14 Tf 20 150 Td (Dear Jan Peeters,) Tj ET", testing::ContentForm::Plain,
                            testing::AnnotsForm::OneAnnotation)};
  const std::string source = testing::make_fixture_pdf(layout);
  auto burned = burn_in::burn_in_redact_pdf(bytes_of(source), {}, {}, {}, 150);
  ASSERT_TRUE(burned.has_value());
  // Would report the name if it were asked, so an audit that ran OCR here would leave a trace in
  // calls().
  testing::PictureOcr ocr(says("Dear Jan Peeters"));
  auto report = verify_pdf_no_leaks_with_ocr(burned->bytes(), {}, ocr);
  ASSERT_TRUE(report.has_value()) << report.error().message();
  EXPECT_TRUE(report->passed);
  EXPECT_TRUE(report->findings.empty());
  // The list names the OCR step although no page is recognised in this run. An entry in
  // checked_items is therefore no proof that pictures were read.
  EXPECT_THAT(report->checked_items, ElementsAre("PDF /Info metadata dictionary", "XMP /Metadata XML streams",
                                                 "Page /Annots annotations",
                                                 "Decompressed page content streams & /ActualText",
                                                 "PDFium rendered text layer extraction",
                                                 "OCR verification of final rendered pages"));
  EXPECT_EQ(ocr.calls(), 0);
}

// Something drawn, so that the page is not blank: blank pages are not recognised.
const std::string kMark = "0 0 0 rg 10 10 30 8 re f";

TEST(LeakAudit, EachSourceReportsInPageOrder) {
  FixtureLayout layout;
  layout.pages = {FixturePage("BT /F1 14 Tf 20 150 Td (Dear Jan Peeters,) Tj ET"), FixturePage(kMark)};
  const std::string pdf = testing::make_fixture_pdf(layout);
  testing::PictureOcr ocr(says("Dear Jan Peeters"));
  // The first term is reported without its outer spaces. The second is a single character and is
  // dropped: page 1 contains a "J", so keeping it would add findings to the exact list below.
  const std::vector<std::string> terms = {" Jan Peeters ", "J"};
  auto report = verify_pdf_no_leaks_with_ocr(bytes_of(pdf), terms, ocr);
  ASSERT_TRUE(report.has_value()) << report.error().message();
  EXPECT_FALSE(report->passed);
  // One leak seen by three sources gives three findings. Page 2 has a drawn mark and no text, so
  // it can be reported through the scripted OCR answer alone.
  EXPECT_THAT(report->findings,
              ElementsAre(LeakFinding{"qpdf:page_1:stream", "Forbidden string 'Jan Peeters' found in raw page content stream"},
                          LeakFinding{"pdfium:page_1", "Forbidden string 'Jan Peeters' extracted by PDFium text layer"},
                          LeakFinding{"ocr:page_1", "Forbidden string 'Jan Peeters' remained readable by OCR on page 1"},
                          LeakFinding{"ocr:page_2", "Forbidden string 'Jan Peeters' remained readable by OCR on page 2"}));
}

// Pages of different widths, so the fake OCR can tell them apart.
std::string pages_by_width(int count) {
  FixtureLayout layout;
  // Emptied first so that page n of the file is the nth page appended here, whatever a new layout
  // starts with.
  layout.pages.clear();
  for (int n = 1; n <= count; ++n) {
    layout.pages.emplace_back(kMark);
    layout.pages.back().width = static_cast<float>(100 + 36 * n);  // 200 dpi: 100 px per 36 pt
  }
  return testing::make_fixture_pdf(layout);
}

// Undoes the width formula of pages_by_width: page 2 is 172 pt wide, about 478 px at 200 dpi, and
// (478 - 278) / 100 gives 2. Rounding absorbs a few pixels of difference, but the result depends
// on the audit rendering at 200 dpi.
int page_of(const image::Image& img) {
  return static_cast<int>(std::lround((img.width() - std::lround(100 * 200 / 72.0)) / 100.0));
}

TEST(LeakAudit, ConcurrentRecognitionKeepsPageOrderAndItsBound) {
  const std::string pdf = pages_by_width(6);
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  testing::PictureOcr ocr([&](const image::Image& img) -> std::expected<std::string, std::string> {
    const int n = page_of(img);
    // Counted before the sleep and released after it, so pages that are being recognised at the
    // same time overlap in the counter.
    const int now = ++running;
    most = std::max(most.load(), now);
    // Early pages finish last.
    std::this_thread::sleep_for(std::chrono::milliseconds(15 * (7 - n)));
    --running;
    // The name is in lower case and runs straight into the filler, so a match needs a search that
    // ignores case and accepts a longer term inside a word. The findings quote the term as it was
    // given, not the text that was read.
    return (n == 2 || n == 5) ? std::string("jan peeters") + std::string(40, 'x') : std::string(40, 'x');
  });
  const std::vector<std::string> terms = {"Jan Peeters"};
  auto report = verify_pdf_no_leaks_with_ocr(bytes_of(pdf), terms, ocr, AuditOptions{3});
  ASSERT_TRUE(report.has_value()) << report.error().message();
  EXPECT_THAT(report->findings,
              ElementsAre(LeakFinding{"ocr:page_2", "Forbidden string 'Jan Peeters' remained readable by OCR on page 2"},
                          LeakFinding{"ocr:page_5", "Forbidden string 'Jan Peeters' remained readable by OCR on page 5"}));
  EXPECT_EQ(ocr.calls(), 6);
  // An upper bound and not an equality, because the scheduler may not get all three workers into
  // recognition at once.
  EXPECT_LE(most.load(), 3);
  EXPECT_LE(ocr.sessions(), 3);  // one per worker, whatever the pages
}

TEST(LeakAudit, FirstFailureInPageOrderEndsTheAudit) {
  const std::string pdf = pages_by_width(5);
  testing::PictureOcr ocr([&](const image::Image& img) -> std::expected<std::string, std::string> {
    const int n = page_of(img);
    // Page 4 waits 20 ms and page 3 waits 30 ms. With four workers, page 4 normally fails first in
    // time, yet the error has to name page 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * (6 - n)));
    if (n == 3 || n == 4) return std::unexpected("sidecar failed on " + std::to_string(n));
    return std::string(40, 'x');
  });
  const std::vector<std::string> terms = {"Jan Peeters"};
  auto report = verify_pdf_no_leaks_with_ocr(bytes_of(pdf), terms, ocr, AuditOptions{4});
  // A page that can't be recognised yields an error and no report, so the pages that were read
  // can't be mistaken for a pass.
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().message(),
            "Post-export leak audit error: OCR audit failed on page 3: OCR execution failed: sidecar failed on 3");
}

TEST(LeakAudit, BlankPagesAreNotRecognised) {
  FixtureLayout layout;
  layout.pages.clear();
  // Pages of one point a side keep 150 renderings cheap.
  for (int n = 0; n < 150; ++n) {
    layout.pages.emplace_back();
    layout.pages.back().width = 1;
    layout.pages.back().height = 1;
  }
  layout.pages.emplace_back(kMark);  // and one page that shows something
  const std::string pdf = testing::make_fixture_pdf(layout);
  testing::PictureOcr ocr(says("Jan Peeters"));
  const std::vector<std::string> terms = {"Jan Peeters"};
  auto report = verify_pdf_no_leaks_with_ocr(bytes_of(pdf), terms, ocr);
  ASSERT_TRUE(report.has_value()) << report.error().message();
  // The page number counts the blank pages too. Since the answer is the same for each picture, a
  // blank page that was recognised would show up here as a further finding.
  EXPECT_THAT(report->findings, ElementsAre(LeakFinding{
                                    "ocr:page_151", "Forbidden string 'Jan Peeters' remained readable by OCR on page 151"}));
  EXPECT_EQ(ocr.calls(), 1);
  EXPECT_EQ(ocr.sessions(), 1);
}

// Stands in for the rule-based pass: the kinds it recognises, in text order.
IdentifierDetector kinds_by_marker(std::atomic<int>& calls) {
  // Holds a reference to the counter, which must outlive the detector. The count is atomic so that
  // calls from several workers are counted correctly.
  return [&calls](std::string_view text) -> std::expected<std::vector<std::string>, std::string> {
    ++calls;
    std::vector<std::string> kinds;
    // This test comes first, so PHONE precedes EMAIL in the findings that the audit derives from
    // one text.
    if (text.find("0470") != std::string_view::npos) kinds.emplace_back("PHONE");
    if (text.find('@') != std::string_view::npos) kinds.emplace_back("EMAIL");
    return kinds;
  };
}

// Identifiers the terms do not know: each kind once per page, the text layer
// first, worded without the identifier; every page is recognised although
// there is no term.
TEST(LeakAudit, ReDetectedIdentifiersAreFindingsWithoutTheirText) {
  FixtureLayout layout;
  layout.pages = {FixturePage("BT /F1 14 Tf 20 150 Td (Call 0470 12 34 56) Tj ET"), FixturePage(kMark)};
  const std::string pdf = testing::make_fixture_pdf(layout);
  testing::PictureOcr ocr(says("Call 0470 12 34 56 or mail an@example.org"));
  std::atomic<int> calls{0};
  AuditOptions options;
  options.identifiers = kinds_by_marker(calls);
  auto report = verify_pdf_no_leaks_with_ocr(bytes_of(pdf), {}, ocr, options);
  ASSERT_TRUE(report.has_value()) << report.error().message();
  EXPECT_FALSE(report->passed);
  // On page 1 the text layer already reported PHONE, so OCR adds just EMAIL there. Page 2 has no
  // such earlier finding and gets both kinds from OCR.
  EXPECT_THAT(report->findings, ElementsAre(LeakFinding{"pdfium:page_1", "Detected PHONE readable on page 1"},
                                            LeakFinding{"ocr:page_1", "Detected EMAIL readable on page 1"},
                                            LeakFinding{"ocr:page_2", "Detected PHONE readable on page 2"},
                                            LeakFinding{"ocr:page_2", "Detected EMAIL readable on page 2"}));
  EXPECT_EQ(ocr.calls(), 2);
  // One call for the text layer of page 1 and one for the recognised text of each of the two
  // pages.
  EXPECT_EQ(calls.load(), 3);  // page 2 has no text layer to check

  // Without a detector the same document passes on its (absent) terms.
  auto plain = verify_pdf_no_leaks_with_ocr(bytes_of(pdf), {}, ocr);
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(plain->passed);
}

TEST(LeakAudit, ADetectorThatCannotRunEndsTheAudit) {
  FixtureLayout layout;
  layout.pages = {FixturePage(kMark), FixturePage("BT /F1 14 Tf 20 150 Td (Call 0470 12 34 56) Tj ET")};
  const std::string pdf = testing::make_fixture_pdf(layout);
  // The filler contains no "0470", so the detector can fail on page 2's text layer but not on
  // recognised text.
  testing::PictureOcr ocr(says(std::string(40, 'x')));
  AuditOptions options;
  options.identifiers = [](std::string_view text) -> std::expected<std::vector<std::string>, std::string> {
    if (text.find("0470") != std::string_view::npos)
      return std::unexpected(std::string("rule-based detection failed (phone): match limit exceeded"));
    return std::vector<std::string>{};
  };
  auto report = verify_pdf_no_leaks_with_ocr(bytes_of(pdf), {}, ocr, options);
  // A check that could not run counts as an error and not as "nothing found".
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().message(),
            "Post-export leak audit error: Identifier check failed on page 2: rule-based detection failed (phone): "
            "match limit exceeded");
}

TEST(LeakAudit, UnparseableBytes) {
  testing::PictureOcr ocr(says(""));
  // A header with no objects, cross-reference table or trailer behind it.
  const std::string junk = "%PDF-1.4 nothing else";
  auto report = verify_pdf_no_leaks_with_ocr(bytes_of(junk), {}, ocr);
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().kind, PdfError::Kind::LeakAudit);
  // The text field lacks the "Post-export leak audit error: " prefix that message() puts in front.
  // Only the start is compared, because the rest is qpdf's own wording.
  EXPECT_THAT(report.error().text, ::testing::StartsWith("qpdf failed to parse PDF: "));
}

}  // namespace
}  // namespace quorvel::pdf::audit
