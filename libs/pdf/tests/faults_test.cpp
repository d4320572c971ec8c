// Failure paths, reached through the faulty build of the library that sits
// beside this test program: QUORVEL_PDFIUM_FAULT names the calls that fail.
#include "fake_ocr.hpp"
#include <quorvel/testsupport/pdf_fixtures.hpp>

#include <quorvel/pdf/extract.hpp>
#include <quorvel/pdf/pdfium_loader.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorvel::pdf {
namespace {

using testing::Bytes;
using testing::PageLayout;
using testing::ScriptedOcr;

// Sets the fault for its own lifetime, so that it cannot reach the next test. The variable belongs
// to the whole process, and the destructor removes it instead of restoring an earlier value, so
// two of these must not overlap.
class Fault {
 public:
  explicit Fault(const char* faults) { ::setenv("QUORVEL_PDFIUM_FAULT", faults, 1); }
  ~Fault() { ::unsetenv("QUORVEL_PDFIUM_FAULT"); }
};

// 36 visible characters: enough to be digital with this one line, so another mode in these tests
// is the effect of the fault.
const PageLayout kDigital{.runs = {{72, 100, "Patient Jane Doe was seen on the ward today."}}};

Result<ocr::OcrDocument, PdfError> extract_with(const char* fault, const Bytes& pdf, const ScriptedOcr& ocr) {
  // Needs a name: an unnamed temporary would be destroyed at the end of this statement, before the
  // extraction starts.
  Fault f(fault);
  return extract::extract_pdf_document(pdf, ocr, {.ocr_workers = 1});
}

// Guards the tests below, which would prove nothing with a library that ignores the variable.
TEST(Faults, TheFaultyLibraryIsTheOneLoaded) {
  auto pdfium = pdfium_loader::load_pdfium();
  ASSERT_TRUE(pdfium);
  EXPECT_NE(pdfium_loader::resolve_pdfium_path()->string().find("/faulty/"), std::string::npos);
}

// The part after @ picks which page load fails, so the pages before it load normally. Even so, no
// partial document is returned.
TEST(Faults, DocumentAndPageFailuresEndTheExtraction) {
  const Bytes three = testing::make_text_pdf({kDigital, kDigital, kDigital});
  struct Case {
    const char* fault;
    const char* message;
  };
  const Case cases[] = {
      {"FPDF_LoadMemDocument64", "PDFium error: Failed to load PDF from memory: file not in PDF format or corrupted"},
      {"FPDF_LoadPage@2", "PDFium error: Failed to load PDF page 2: page not found or content error"},
      {"FPDF_LoadPage@3", "PDFium error: Failed to load PDF page 3: page not found or content error"},
  };
  for (const auto& c : cases) {
    ScriptedOcr ocr;
    auto doc = extract_with(c.fault, three, ocr);
    ASSERT_FALSE(doc) << c.fault;
    EXPECT_EQ(doc.error().message(), c.message);
  }
}

// The page is empty, yet a failed render still ends the extraction: it must not pass for a blank
// page. Both faults share the prefix, and only that is compared.
TEST(Faults, RenderFailuresOfAPageToRecogniseEndTheExtraction) {
  const Bytes sparse = testing::make_text_pdf({PageLayout{}});
  for (const char* fault : {"FPDF_RenderPageBitmap", "FPDFBitmap_CreateEx"}) {
    ScriptedOcr ocr;
    auto doc = extract_with(fault, sparse, ocr);
    ASSERT_FALSE(doc) << fault;
    EXPECT_EQ(doc.error().message().rfind("PDFium error: Failed to render PDF page: ", 0), 0u) << doc.error().message();
    EXPECT_TRUE(ocr.images.empty());
  }
}

TEST(Faults, TextPageAndBoxFailuresOnlyThinTheTextLayer) {
  const Bytes pdf = testing::make_text_pdf({kDigital});
  ScriptedOcr plain_ocr;
  // An empty fault list makes nothing fail, so this run gives the reference from the same library
  // that the faulty runs use.
  auto plain = extract_with("", pdf, plain_ocr);
  ASSERT_TRUE(plain);
  const auto& expected = plain->pages.at(0);
  {
    // No text page: the page has no text, so it is recognised.
    ScriptedOcr ocr;
    ocr.then(ScriptedOcr::page("Patient Jane Doe"));
    auto doc = extract_with("FPDFText_LoadPage", pdf, ocr);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_EQ(doc->pages.at(0).mode, "ocr");
    EXPECT_EQ(doc->pages.at(0).text, "Patient Jane Doe");
  }
  {
    // Loose boxes fail: the tight ones serve.
    ScriptedOcr ocr;
    auto doc = extract_with("FPDFText_GetLooseCharBox", pdf, ocr);
    ASSERT_TRUE(doc) << doc.error().message();
    ASSERT_EQ(doc->pages.at(0).words.size(), expected.words.size());
    // The word keeps its place when the other kind of box steps in, so the fallback does not shift
    // it.
    EXPECT_EQ(doc->pages.at(0).words[1].bbox, expected.words[1].bbox);
  }
  {
    // No box at all: the text stays, the words go.
    ScriptedOcr ocr;
    // Several calls are made to fail together by separating their names with commas.
    auto doc = extract_with("FPDFText_GetLooseCharBox,FPDFText_GetCharBox", pdf, ocr);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_EQ(doc->pages.at(0).text, expected.text);
    EXPECT_TRUE(doc->pages.at(0).words.empty());
  }
  {
    // Unreadable page objects: the page is recognised rather than trusted.
    ScriptedOcr ocr;
    auto doc = extract_with("FPDFPage_CountObjects", pdf, ocr);
    ASSERT_TRUE(doc) << doc.error().message();
    // The layer text is still readable and long enough, hence "mixed"; with the text page gone,
    // the mode above was "ocr".
    EXPECT_EQ(doc->pages.at(0).mode, "mixed");
  }
}

}  // namespace
}  // namespace quorvel::pdf
