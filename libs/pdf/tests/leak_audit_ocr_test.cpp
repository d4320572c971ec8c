/*
 * Checks the part of the audit that reads page pictures with OCR. check_ocr_text_for_needles is
 * tested first on plain strings, for its matching rules and for reporting a term once per page.
 * ocr_audit_page then runs on a marked picture with a fake OCR provider, which recognises the turn
 * from the mark and answers with prepared text or an error. The order of the turns, the point
 * where the retries stop and the error texts are all compared exactly.
 */
#include "audit/leak_audit_ocr.hpp"

#include <quorvel/testsupport/picture_ocr.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace quorvel::pdf::audit {
namespace {

using ::testing::ElementsAre;

TEST(CheckOcrText, MatchingRules) {
  struct Case {
    const char* text;
    const char* term;
    bool found;
  };
  // Separators are ignored only when the term has enough letters and digits: 12-3456 has six and
  // matches 12 34 56, while 12-345 has five and does not match 12 34 5.
  const Case cases[] = {
      {"Dear  JAN\nPeeters,", "Jan Peeters", true},            // white space and case folded
      {"NISS 50 03 12 123 45", "50.03.12-123.45", true},      // 10 letters and digits: by those alone
      {"ref 12 34 56", "12-3456", true},                      // 5 would not be enough, 6 is
      {"ref 12 34 5", "12-345", false},
      {"ref 12 34", "12-34", false},                          // 4: only the normalised form counts
      {"ref 1234", "12-34", false},
      {"signed adjdb", "JD", false},                          // two characters: whole words only
      {"signed JD.", "JD", true},
      {"", "Jan Peeters", false},
  };
  for (const Case& c : cases) {
    const auto needles = build_needles(std::vector<std::string>{c.term});
    // Fresh for each case, since a hit remembered from an earlier one on the same page would
    // suppress the finding.
    OcrSeen seen;
    std::vector<LeakFinding> findings;
    EXPECT_EQ(check_ocr_text_for_needles(c.text, 3, 0, needles, seen, findings), c.found) << c.text;
    EXPECT_EQ(findings.size(), c.found ? 1u : 0u);
  }
}

TEST(CheckOcrText, ReportsOncePerPageWithTheRotation) {
  const auto needles = build_needles(std::vector<std::string>{"Jan Peeters", "Marie Claes"});
  OcrSeen seen;
  std::vector<LeakFinding> findings;
  EXPECT_TRUE(check_ocr_text_for_needles("jan peeters", 2, 90, needles, seen, findings));
  // The name is in the text, yet the result is false: it was already reported for page 2 at 90
  // degrees. The return value tells of new findings, not of matches.
  EXPECT_FALSE(check_ocr_text_for_needles("jan peeters", 2, 0, needles, seen, findings));
  // Page 3 starts afresh, so the first name is reported again, and one call can add several
  // findings.
  EXPECT_TRUE(check_ocr_text_for_needles("jan peeters marie claes", 3, 0, needles, seen, findings));
  EXPECT_THAT(findings,
              ElementsAre(LeakFinding{"ocr:page_2", "Forbidden string 'Jan Peeters' remained readable by OCR on page 2 "
                                                    "(rotated 90\u00b0)"},
                          LeakFinding{"ocr:page_3", "Forbidden string 'Jan Peeters' remained readable by OCR on page 3"},
                          LeakFinding{"ocr:page_3", "Forbidden string 'Marie Claes' remained readable by OCR on page 3"}));
}

// A portrait page with a dark square in its top-left corner: where the
// square ends up tells the fake OCR how far the page was turned.
WipedBuffer marked_page() {
  // Taller than wide and marked in one corner only, so each of the four turns gives a different
  // picture.
  image::Image img(40, 60, 4);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 40; ++x) {
      std::uint8_t* p = img.data() + (y * 40 + x) * 4;
      const bool mark = x < 8 && y < 8;
      p[0] = p[1] = p[2] = mark ? 0 : 255;
      p[3] = 255;
    }
  // The result is dereferenced unchecked, so encoding has to succeed for the tests to mean
  // anything.
  return *image::encode_png(img.view());
}

// Tells the clockwise turn from the corner that is dark: the mark moves from top left to top right
// at 90 and to bottom right at 180. 270 is what remains, so a picture without a mark would also
// give 270.
unsigned turn_of(const image::Image& img) {
  auto dark = [&](int x, int y) { return img.data()[(y * img.width() + x) * 4] < 128; };
  // Index of the last column, not the width; the size is taken from the turned picture, which is
  // 60 × 40 after a quarter turn.
  const int w = img.width() - 1;
  const int h = img.height() - 1;
  if (dark(0, 0)) return 0;
  if (dark(w, 0)) return 90;
  if (dark(w, h)) return 180;
  return 270;
}

TEST(OcrAuditPage, RotationRetries) {
  const std::string many(200, 'x');
  struct Case {
    const char* name;
    std::map<unsigned, std::string> text;  // by turn; missing: "short text"
    std::vector<unsigned> expected_calls;
    std::vector<std::string> expected_details;
  };
  // The turns are tried in the order 0, 270, 90, 180, and a finding or enough text ends the
  // search. Thirty characters are enough upright and 200 at 270, while the default answer of 10
  // characters leads on to the next turn. When nothing turns up, all four are tried.
  const Case cases[] = {
      {"found upright", {{0, "Jan Peeters"}}, {0}, {"Forbidden string 'Jan Peeters' remained readable by OCR on page 4"}},
      {"enough text upright", {{0, std::string(30, 'y')}}, {0}, {}},
      {"sideways page read at 270", {{270, many}}, {0, 270}, {}},
      {"found at 90", {{90, "Jan Peeters"}}, {0, 270, 90},
       {"Forbidden string 'Jan Peeters' remained readable by OCR on page 4 (rotated 90\u00b0)"}},
      {"nothing anywhere", {}, {0, 270, 90, 180}, {}},
  };
  const auto needles = build_needles(std::vector<std::string>{"Jan Peeters"});
  const WipedBuffer png = marked_page();
  for (const Case& c : cases) {
    std::vector<unsigned> calls;
    std::mutex mutex;
    testing::PictureOcr ocr([&](const image::Image& img) -> std::expected<std::string, std::string> {
      const unsigned turn = turn_of(img);
      // calls is shared between the test and the callback, so the lock is held while it grows.
      std::lock_guard lock(mutex);
      calls.push_back(turn);
      const auto it = c.text.find(turn);
      return it == c.text.end() ? std::string("short text") : it->second;
    });
    auto findings = ocr_audit_page(png, 4, needles, *ocr.open_image_session());
    ASSERT_TRUE(findings.has_value()) << c.name;
    // Compares the order as well as the number of calls, so a needless extra turn fails the case
    // too.
    EXPECT_EQ(calls, c.expected_calls) << c.name;
    std::vector<std::string> details;
    for (const LeakFinding& f : *findings) details.push_back(f.detail);
    EXPECT_EQ(details, c.expected_details) << c.name;
  }
}

TEST(OcrAuditPage, Failures) {
  const auto needles = build_needles(std::vector<std::string>{"Jan Peeters"});
  const WipedBuffer png = marked_page();
  // Fails on the very first reading, so the message names the page without an angle.
  testing::PictureOcr upright_fails([](const image::Image&) -> std::expected<std::string, std::string> {
    return std::unexpected(std::string("boom"));
  });
  auto e1 = ocr_audit_page(png, 2, needles, *upright_fails.open_image_session());
  ASSERT_FALSE(e1);
  EXPECT_EQ(e1.error().message(),
            "Post-export leak audit error: OCR audit failed on page 2: OCR execution failed: boom");

  testing::PictureOcr turned_fails([](const image::Image& img) -> std::expected<std::string, std::string> {
    // The upright answer is too short to settle the page, which forces a retry. 270 is tried
    // first, and so it is the angle in the message.
    if (turn_of(img) == 0) return std::string("tiny");
    return std::unexpected(std::string("boom"));
  });
  auto e2 = ocr_audit_page(png, 2, needles, *turned_fails.open_image_session());
  ASSERT_FALSE(e2);
  EXPECT_EQ(e2.error().message(),
            "Post-export leak audit error: OCR audit failed on page 2 (270\u00b0): OCR execution failed: boom");

  // Upright OCR that finds nothing on a picture that is not a PNG cannot be turned.
  const WipedBuffer junk = WipedBuffer::from(std::string_view("not a png"));
  // Ignores its input and returns an empty document, so upright OCR succeeds even on bytes that
  // are no picture. The failure can then only come from decoding the page in order to turn it.
  struct PassThrough final : ocr::OcrProvider {
    std::expected<ocr::OcrDocument, ocr::OcrError> ocr_pdf_bytes(std::span<const std::uint8_t>, bool) const override {
      return std::unexpected(ocr::OcrError::execution(""));
    }
    std::expected<ocr::OcrDocument, ocr::OcrError> ocr_image_bytes(std::span<const std::uint8_t>) const override {
      return ocr::OcrDocument{};
    }
    std::expected<std::vector<ocr::OcrLanguageStatus>, ocr::OcrError> list_available_ocr_languages() const override {
      return std::vector<ocr::OcrLanguageStatus>{};
    }
  } blind;
  auto e3 = ocr_audit_page(junk, 5, needles, *blind.open_image_session());
  ASSERT_FALSE(e3);
  // A decoding failure has a kind of its own and is not reported as an OCR failure; the text is
  // compared up to the decoder's own message.
  EXPECT_EQ(e3.error().kind, PdfError::Kind::ImageEncoding);
  EXPECT_THAT(e3.error().text, ::testing::StartsWith("Failed to decode page 5 PNG for rotated OCR audit: "));
}

}  // namespace
}  // namespace quorvel::pdf::audit
