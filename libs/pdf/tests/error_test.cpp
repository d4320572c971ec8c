/*
 * Compares the full message of errors made by the PdfError factories, most of which put a fixed
 * prefix before the text they are given.
 */
#include <quorvel/pdf/error.hpp>

#include <gtest/gtest.h>

namespace quorvel::pdf {
namespace {

// unboxed_target builds a whole sentence around its target and page number. The extraction tests
// compare whole messages or their beginnings too, so a changed prefix has to be changed there as
// well.
TEST(PdfError, DisplayTexts) {
  struct Case {
    PdfError error;
    const char* text;
  };
  const Case cases[] = {
      {PdfError::pdfium_init("x"), "PDFium initialization error: x"},
      {PdfError::pdfium("Failed to load PDF page 2"), "PDFium error: Failed to load PDF page 2"},
      {PdfError::image_encoding("e"), "Image encoding error: e"},
      {PdfError::pdf_assembly("Invalid page dimensions"), "qpdf PDF assembly error: Invalid page dimensions"},
      {PdfError::ocr("Page 2 OCR failed: y"), "OCR error: Page 2 OCR failed: y"},
      {PdfError::unboxed_target("ward 7", 3),
       "Unboxed redaction target 'ward 7' on page 3: aborting export to prevent unredacted leak"},
      {PdfError::leak_audit("z"), "Post-export leak audit error: z"},
      {PdfError::pdfium("{}"), "PDFium error: {}"},  // the carried text is not a format string
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

}  // namespace
}  // namespace quorvel::pdf
