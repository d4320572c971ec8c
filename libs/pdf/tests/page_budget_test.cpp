// Pages that ask for far more work than their size are refused before any
// decoder or renderer sees them, with a one-line reason, by every PDF
// operation: extraction, burn-in and the leak audit. That each refusal comes
// back at all (instead of minutes of decoding) is what bounds the time.
#include "fake_ocr.hpp"
#include "hostile_pdfs.hpp"

#include <quorvel/pdf/burn_in.hpp>
#include <quorvel/pdf/extract.hpp>
#include <quorvel/pdf/leak_audit.hpp>
#include <quorvel/pdf/pdfium_loader.hpp>

#include <gtest/gtest.h>

namespace quorvel::pdf {
namespace {

using namespace testing;

// Writes each byte as two digits, high half first, and ends with the ">" that closes
// ASCIIHexDecode data. The loop variable is unsigned because a negative char would index outside
// the digits: 0xFF has to give 15 and 15, hence "FF".
std::string hex(const std::string& data) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : data) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out + ">";
}

// Either limit is enough for a refusal. 20000 × 10000 keeps both sides under 32767 but has 200
// million pixels; 40000 × 400 has just 16 million pixels but one side is too long.
const std::string kSizeLimit = " pixels is over the limit of 150 million pixels or 32767 pixels a side";
const std::string kDraws =
    "page draws forms, patterns and images more than 100000 times (each counted as often as it is drawn)";

// The reason is kept without the prefix, since extraction and burn-in each put different words in
// front of it.
struct Refusal {
  const char* name;
  Bytes pdf;
  std::string reason;
};

std::vector<Refusal> refusals() {
  // Shared by the JPEG 2000 rows. This format carries its own size in the data, so a dictionary
  // that says 100 × 100 proves nothing, and the size in the data's header must be checked as well.
  const std::string jpx = "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode";
  // The totals behind the later rows: 22 doubling forms make 2^22 - 1 = 4194303 draws, and ten
  // glyphs of 15 doubling forms about 10 × 32767 = 327670, both over 100000. The 6000 × 6000 RGB
  // image is 108000000 bytes, so five draws make 540000000, just over 512 MiB (536870912), while
  // four would fit. The stream of 30 MiB counts as 90 MiB when listed three times.
  return {
      {"JPEG 2000 image declaring 30000 x 30000",
       pdf_with_image("/Width 30000 /Height 30000 " + jpx, jpx_codestream_header(30000, 30000, 3)),
       "image of 30000 × 30000" + kSizeLimit},
      {"JPEG 2000 codestream larger than its dictionary says",
       pdf_with_image("/Width 100 /Height 100 " + jpx, jpx_codestream_header(30000, 30000, 3)),
       "JPEG 2000 image of 30000 × 30000" + kSizeLimit},
      {"JP2 file larger than its dictionary says",
       pdf_with_image("/Width 100 /Height 100 " + jpx, jp2_file_header(20000, 20000)),
       "JPEG 2000 image of 20000 × 20000" + kSizeLimit},
      {"JBIG2 page of 131000 x 131000",
       pdf_with_image("/Width 100 /Height 100 /ImageMask true /Filter /JBIG2Decode",
                      jbig2_page_information(131000, 131000)),
       "JBIG2 image of 131000 × 131000" + kSizeLimit},
      {"JBIG2 data whose segments cannot be walked",
       pdf_with_image("/Width 100 /Height 100 /ImageMask true /Filter /JBIG2Decode",
                      std::string("\0\0\0\0\x30\xE0", 6)),
       "image data could not be checked for its size"},
      {"JPEG frame of 20000 x 10000",
       pdf_with_image("/Width 100 /Height 100 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                      jpeg_header(20000, 10000)),
       "JPEG image of 20000 × 10000" + kSizeLimit},
      {"JPEG wrapped in ASCII hex",
       pdf_with_image(
           "/Width 100 /Height 100 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter [/ASCIIHexDecode /DCTDecode]",
           hex(jpeg_header(40000, 400))),
       "JPEG image of 40000 × 400" + kSizeLimit},
      {"Flate image of 20000 x 20000",
       pdf_with_image("/Width 20000 /Height 20000 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                      flate("x")),
       "image of 20000 × 20000" + kSizeLimit},
      {"fax rows of 100000 columns",
       pdf_with_image(
           "/Width 100 /Height 100 /ImageMask true /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 100000 >>",
           "x"),
       "image of 100000 × 1" + kSizeLimit},
      {"inline image 40000 wide", pdf_with_inline_image("/W 40000 /H 10 /CS /G /BPC 8", "x"),
       "image of 40000 × 10" + kSizeLimit},
      {"a 108 MB image drawn five times",
       pdf_with_image("/Width 6000 /Height 6000 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                      flate("x"), 5),
       "page images decode to more than 512 MiB (each image counted as often as it is drawn)"},
      {"22 forms each drawing the next twice", pdf_with_nested_forms(22, 2), kDraws},
      {"the same forms as an annotation's appearance", pdf_with_nested_forms(22, 2, true), kDraws},
      {"ten glyphs of a Type 3 font, each drawing 15 forms of doubling draws", pdf_with_type3_text(15, 10), kDraws},
      {"a Type 3 glyph showing text in its own font", pdf_with_self_showing_glyph(),
       "page has Type 3 glyphs that show text in their own font"},
      {"a form that draws itself", pdf_with_self_drawing_form(), "page has forms or glyphs that draw themselves"},
      {"70 forms nested", pdf_with_nested_forms(70, 1), "page nests forms more than 64 deep"},
      {"one 30 MiB stream listed three times", pdf_with_repeated_content(std::size_t{30} << 20, 3),
       "page content is more than 64 MiB (each stream counted as often as it is drawn)"},
  };
}

TEST(PageBudget, ExtractionRefusesEachHostilePageWithItsReason) {
  for (const Refusal& r : refusals()) {
    // A new recogniser for each case, so that pictures from an earlier one can't hide or cause a
    // failure.
    ScriptedOcr ocr;
    auto doc = extract::extract_pdf_document(r.pdf, ocr);
    ASSERT_FALSE(doc) << r.name;
    EXPECT_EQ(doc.error().message(), "PDFium error: Failed to load PDF page 1: " + r.reason) << r.name;
    // No picture reached recognition, so the page was refused before it was rendered for that
    // purpose.
    EXPECT_TRUE(ocr.images.empty()) << r.name;
  }
}

TEST(PageBudget, BurnInAndAuditFailClosedOnARefusedPage) {
  const Bytes pdf = pdf_with_nested_forms(22, 2);
  // A term is needed for the audit below to mean anything: without terms or a detector the audit
  // skips OCR, and the check for no pictures would hold on any page.
  const std::vector<std::string> terms{"Jane Doe"};
  auto redacted = burn_in::burn_in_redact_pdf(pdf, terms, {}, {}, 150);
  ASSERT_FALSE(redacted);
  EXPECT_EQ(redacted.error().message(), "PDFium error: Page 1 could not be loaded: " + kDraws);

  ScriptedOcr ocr;
  auto report = audit::verify_pdf_no_leaks_with_ocr(pdf, terms, ocr);
  ASSERT_TRUE(report) << report.error().message();
  // Unlike burn-in, the audit answers a refused page with a report and not with an error. A caller
  // has to look at passed as well, because a report on its own doesn't mean the document was
  // cleared.
  EXPECT_FALSE(report->passed);
  EXPECT_TRUE(ocr.images.empty());
}

TEST(PageBudget, PagesWithinTheLimitsAreRead) {
  const std::string grey = "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode";
  // The counterpart of the refusals, using the same builders with smaller numbers. Fifty glyphs of
  // 1023 draws make about 51000, roughly half the limit; the stream adds up to 3 MiB, and the grey
  // image to 2 million bytes over two draws. A limit that counted too much would fail here.
  const struct {
    const char* name;
    Bytes pdf;
  } cases[] = {
      {"10 forms each drawing the next twice (1023 draws)", pdf_with_nested_forms(10, 2)},
      {"a glyph drawing 10 forms of doubling draws, shown 50 times", pdf_with_type3_text(10, 50)},
      {"a 1 MiB stream listed three times", pdf_with_repeated_content(std::size_t{1} << 20, 3)},
      {"a 1000 x 1000 image drawn twice",
       pdf_with_image("/Width 1000 /Height 1000 " + grey, flate(std::string(1000000, '\x80')), 2)},
  };
  for (const auto& c : cases) {
    ScriptedOcr ocr;
    auto doc = extract::extract_pdf_document(c.pdf, ocr);
    ASSERT_TRUE(doc) << c.name << ": " << doc.error().message();
    EXPECT_EQ(doc->pages.size(), 1u) << c.name;
  }
}

TEST(PageBudget, DocumentsOfMoreThan2000PagesAreRefused) {
  auto pdfium = pdfium_loader::load_pdfium();
  ASSERT_TRUE(pdfium) << pdfium.error().message();
  {
    // Exactly 2000 pages still load, so the limit is inclusive.
    const Bytes pdf = pdf_with_pages(2000);
    auto doc = pdfium->load_document(pdf);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->page_count(), 2000);
  }
  // 2001 pages, and a page tree of shared nodes listing a billion from a few objects.
  for (const Bytes& pdf : {pdf_with_pages(2001), pdf_with_shared_page_tree(1000, 3)}) {
    auto doc = pdfium->load_document(pdf);
    ASSERT_FALSE(doc);
    // The loader's error is the bare reason; the words about loading from memory are added by
    // extraction, as the next test shows.
    EXPECT_EQ(doc.error(), "document has too many pages (more than 2000)");
  }
}

TEST(PageBudget, ExtractionNamesThePageCountLimit) {
  ScriptedOcr ocr;
  // Two levels of 50 shared entries list 50 × 50 = 2500 pages, enough to pass the limit of 2000.
  auto doc = extract::extract_pdf_document(pdf_with_shared_page_tree(50, 2), ocr);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().message(),
            "PDFium error: Failed to load PDF from memory: document has too many pages (more than 2000)");
}

}  // namespace
}  // namespace quorvel::pdf
