/*
 * Tests the PDF branch of ingest against a provider that counts image calls and fails them. A
 * generated PDF with a text layer must come through without a single call. A page that only draws
 * a shape must reach the provider, and the provider's error must come back out through ingest.
 */
#include "quorvel/ingest/ingest.hpp"

#include <quorvel/pdf/text_pdf.hpp>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace quorvel::ingest {
namespace {

// Counts its calls and fails them, like a machine without the sidecar.
class CountingOcr final : public ocr::OcrProvider {
 public:
  // Fails with its own text, so a PDF handed over whole would show "not used" in the message and
  // not the image error that the test expects.
  std::expected<ocr::OcrDocument, ocr::OcrError> ocr_pdf_bytes(std::span<const std::uint8_t>, bool) const override {
    return std::unexpected(ocr::OcrError::execution("not used"));
  }
  std::expected<ocr::OcrDocument, ocr::OcrError> ocr_image_bytes(std::span<const std::uint8_t>) const override {
    ++calls;
    return std::unexpected(ocr::OcrError::unavailable("no sidecar in this test"));
  }
  std::expected<std::vector<ocr::OcrLanguageStatus>, ocr::OcrError> list_available_ocr_languages() const override {
    return std::vector<ocr::OcrLanguageStatus>{};
  }
  // Mutable because the provider's methods are const.
  mutable int calls = 0;
};

// A one-page PDF with nothing on the page: it needs OCR.
// A page without text that draws a bar: it is sent to recognition (a blank
// page would not be).
std::string textless_page_pdf() {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 595 842] /Resources << >> >>"));
  // Fills a black rectangle, 200 wide and 20 high, with its corner at (100, 700), well inside the
  // page of 595 by 842.
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "0 0 0 rg 100 700 200 20 re f"));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  // The bytes are copied into a string because the writer's buffer does not outlive this function.
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

TEST(IngestPdf, DigitalPagesKeepTheirBytesAndWords) {
  std::string text = "Hémoglobine 13.5 g/dL 12.0-16.0\n";
  // Enough paragraphs to run past the first page, since the checks below need a second one.
  for (int i = 0; i < 70; ++i) text += "Paragraphe " + std::to_string(i) + " du compte rendu de [PATIENT]\n\n";
  auto pdf = pdf::clean_text::generate_clean_pdf(text);
  ASSERT_TRUE(pdf) << pdf.error();
  CountingOcr provider;
  auto doc = ingest_bytes(*pdf, SourceKind::Pdf, provider);
  ASSERT_TRUE(doc) << doc.error().message();
  EXPECT_EQ(provider.calls, 0);
  EXPECT_EQ(doc->source_kind, SourceKind::Pdf);
  ASSERT_TRUE(doc->page_count);
  // Must stop the test on failure, because pages[1] is read below. Page numbers start at 1, so
  // index 1 is page 2.
  ASSERT_GE(*doc->page_count, 2u);
  ASSERT_EQ(doc->pages.size(), *doc->page_count);
  EXPECT_EQ(doc->pages[1].page, 2u);
  EXPECT_EQ(doc->pages[0].mode, "digital");
  EXPECT_FALSE(doc->pages[0].words.empty());
  EXPECT_FALSE(doc->ocr_used);
  ASSERT_TRUE(doc->original_bytes);
  EXPECT_EQ(doc->original_bytes->view(), pdf->view());
  EXPECT_NE(doc->text.view().find("Hémoglobine"), std::string_view::npos);
  // For three pages this is "Page 3 / 3". Finding it shows that the text reaches as far as the
  // last page.
  std::string last = "Page " + std::to_string(*doc->page_count) + " / " + std::to_string(*doc->page_count);
  EXPECT_NE(doc->text.view().find(last), std::string_view::npos);
}

TEST(IngestPdf, FailuresReadAsOcrErrors) {
  CountingOcr provider;
  auto not_pdf = ingest_bytes(WipedBuffer::from(std::string_view("plain text")), SourceKind::Pdf, provider);
  ASSERT_FALSE(not_pdf);
  // What follows this prefix is left open, and is printed if the check fails.
  EXPECT_TRUE(not_pdf.error().message().starts_with("OCR error: PDFium error: Failed to load PDF from memory: "))
      << not_pdf.error().message();

  // A page that needs OCR when OCR fails: the prefix comes twice.
  auto scan = ingest_bytes(WipedBuffer::from(textless_page_pdf()), SourceKind::Pdf, provider);
  ASSERT_FALSE(scan);
  EXPECT_EQ(scan.error().message(),
            "OCR error: OCR error: Page 1 OCR failed: OCR provider unavailable: no sidecar in this test");
  // One call for both inputs together: the plain text already failed to load as a PDF and did not
  // get as far as recognition.
  EXPECT_EQ(provider.calls, 1);
}

}  // namespace
}  // namespace quorvel::ingest
