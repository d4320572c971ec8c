// Burn-in and the audit when PDFium fails part-way (the faulty build of the
// stand-in library sits beside this program).
#include "quorvel/pdf/burn_in.hpp"
#include "quorvel/pdf/leak_audit.hpp"

#include <quorvel/testsupport/picture_ocr.hpp>
#include <quorvel/testsupport/qpdf_fixtures.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quorvel::pdf {
namespace {

// A view without ownership: the string must outlive its use. A temporary argument lives until the
// end of the full expression, which covers a call that takes the span directly.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Sets the fault for the whole process while the object lives. The destructor clears it even when
// an ASSERT leaves the test early, so no later test inherits it; a value set beforehand is not
// restored.
class Fault {
 public:
  explicit Fault(const char* calls) { ::setenv("QUORVEL_PDFIUM_FAULT", calls, 1); }
  ~Fault() { ::unsetenv("QUORVEL_PDFIUM_FAULT"); }
};

std::string three_pages() {
  testing::FixtureLayout layout;
  layout.pages = {testing::FixturePage("BT /F1 14 Tf 20 150 Td (One) Tj ET"),
                testing::FixturePage("BT /F1 14 Tf 20 150 Td (Two) Tj ET"),
                testing::FixturePage("BT /F1 14 Tf 20 150 Td (Three) Tj ET")};
  return testing::make_fixture_pdf(layout);
}

TEST(RedactionFaults, BurnInRefusesToDropPages) {
  const std::string pdf = three_pages();
  {
    // The "@2" confines the failure to page 2, so page 1 loads before it. The enclosing block ends
    // this fault before the next one is set.
    Fault fault("FPDF_LoadPage@2");
    auto out = burn_in::burn_in_redact_pdf(bytes_of(pdf), {}, {}, {}, 150);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error(), PdfError::pdfium("Page 2 could not be loaded: page not found or content error"));
  }
  {
    // Without a suffix the very first page is already hit, hence "Page 1" in the message.
    Fault fault("FPDF_RenderPageBitmap");
    auto out = burn_in::burn_in_redact_pdf(bytes_of(pdf), {}, {}, {}, 150);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().kind, PdfError::Kind::Pdfium);
    EXPECT_THAT(out.error().text, ::testing::StartsWith("Page 1 render failed: "));
  }
}

TEST(RedactionFaults, AuditNeverPassesAPageItCouldNotLoad) {
  // Burned before the fault is set, so the audited document is whole and only the audit meets the
  // failing page.
  auto burned = burn_in::burn_in_redact_pdf(bytes_of(three_pages()), {}, {}, {}, 150);
  ASSERT_TRUE(burned.has_value()) << burned.error().message();
  testing::PictureOcr ocr([](const image::Image&) -> std::expected<std::string, std::string> {
    // The recognised text never contains the search term, so a finding cannot come from the OCR
    // result.
    return std::string(40, 'x');
  });
  const std::vector<std::string> terms = {"Jan Peeters"};
  Fault fault("FPDF_LoadPage@2");
  auto report = audit::verify_pdf_no_leaks_with_ocr(burned->bytes(), terms, ocr);
  // An unloadable page is a finding in a finished report, not an error of the audit; the report
  // must still refuse to pass.
  ASSERT_TRUE(report.has_value()) << report.error().message();
  EXPECT_FALSE(report->passed);
  EXPECT_THAT(report->findings, ::testing::ElementsAre(LeakFinding{
                                    "pdfium:page_2", "Page 2 could not be loaded for the text and OCR checks"}));
  EXPECT_EQ(ocr.calls(), 2);  // pages 1 and 3 were still recognised
}

}  // namespace
}  // namespace quorvel::pdf
