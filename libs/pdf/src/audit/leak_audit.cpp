/*
 * Runs the audit in two halves over the same bytes. The object half runs first and yields findings
 * and a page count; the PDFium half then loads each page in turn, searches its text layer on the
 * calling thread and hands an image of it to the recognition workers. Each page has its own
 * outcome, so results finishing in any order are joined in page order. A leak becomes a finding in
 * the report, while a check that could not run ends the audit with an error and no report.
 */
#include "quorvel/pdf/leak_audit.hpp"

#include "leak_audit_objects.hpp"
#include "leak_audit_ocr.hpp"
#include "quorvel/pdf/extract.hpp"
#include "quorvel/pdf/pdfium_loader.hpp"

#include "recognition/page_recognition.hpp"

#include <algorithm>

namespace quorvel::pdf::audit {
namespace {

constexpr std::uint16_t kAuditDpi = 200;

// Two lists because two threads fill them: the page loop writes text_layer, a recognition task
// writes ocr.
struct PageOutcome {
  std::vector<LeakFinding> text_layer;
  std::vector<LeakFinding> ocr;
};

// The text layer's terms, then its identifiers (their kinds go to `seen`,
// so that recognition of the same page does not report them again).
Status<PdfError> check_text_layer(const Page& page, std::size_t n, std::span<const Needle> needles,
                                  const IdentifierDetector& identifiers, IdentifierSeen& seen,
                                  std::vector<LeakFinding>& findings) {
  auto text_page = page.load_text_page();
  if (!text_page) return {};  // no text layer to look at
  std::string layer = text_page->page_text();
  // Lowered once for all needles, since needle.lower is compared as it stands. A needle adds one
  // finding however often it occurs, but a term given twice adds two.
  std::string lowered = lower_text(layer);
  for (const Needle& needle : needles) {
    if (contains_needle(lowered, needle.lower, needle.whole_word))
      findings.push_back({"pdfium:page_" + std::to_string(n),
                          "Forbidden string '" + needle.text + "' extracted by PDFium text layer"});
  }
  // The lowered copy is done with here; the original stays a little longer because the detector
  // reads the text in its own case.
  secure_zero(lowered.data(), lowered.size());
  auto checked = check_text_for_identifiers(layer, n, "pdfium:page_" + std::to_string(n), identifiers, seen, findings);
  // Wiped before the result is looked at, so the error return leaves no page text behind either.
  secure_zero(layer.data(), layer.size());
  if (!checked) return std::unexpected(checked.error());
  return {};
}

// The PDFium half: text layers on this thread, recognition of the rendered
// pages on the recognition workers. Returns the pages' findings in page order.
Result<std::vector<LeakFinding>, PdfError> audit_rendered_pages(std::span<const std::uint8_t> bytes,
                                                                std::span<const Needle> needles,
                                                                std::size_t object_page_count,
                                                                const ocr::OcrProvider& provider,
                                                                const AuditOptions& options) {
  // Declared outside the block because recognition tasks write into its elements until finish()
  // returns.
  std::vector<PageOutcome> pages;
  std::size_t looked_at = 0;  // pages before this one were reached
  std::vector<LeakFinding> document_findings;
  {
    auto pdfium = pdfium_loader::load_pdfium();
    if (!pdfium) return std::unexpected(pdfium.error());
    auto doc = pdfium->load_document(bytes);
    if (!doc) return std::unexpected(PdfError::leak_audit("PDFium failed to load output PDF: " + doc.error()));
    // A negative count becomes 0 before the cast; -1 would otherwise turn into a huge page number.
    const auto count = static_cast<std::size_t>(std::max(doc->page_count(), 0));
    // A finding, not an error: if the object half counts 3 pages and PDFium 2, the third is never
    // rendered, and this finding keeps the report from passing.
    if (count != object_page_count) {
      document_findings.push_back({"pdfium", "PDFium reads " + std::to_string(count) +
                                                 " pages where the document lists " +
                                                 std::to_string(object_page_count)});
    }
    // Sized once, before the first submit: a later resize could move the elements the tasks refer
    // to.
    pages.resize(count);
    PageRecognition recognition(provider, recognition_workers(options.ocr_workers),
                                [](std::size_t index, const char* what) {
                                  return PdfError::leak_audit("OCR audit failed on page " + std::to_string(index + 1) +
                                                              ": " + what);
                                });
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t n = i + 1;
      looked_at = n;
      auto page = doc->load_page(static_cast<int>(i));
      if (!page) {
        pages[i].text_layer.push_back({"pdfium:page_" + std::to_string(n),
                                       "Page " + std::to_string(n) + " could not be loaded for the text and OCR checks"});
        continue;
      }
      // Fresh for each page, so a kind found on page 1 is reported again on page 2.
      IdentifierSeen seen;
      if (auto layer = check_text_layer(*page, n, needles, options.identifiers, seen, pages[i].text_layer); !layer) {
        recognition.fail(i, layer.error());
        break;
      }
      // Without terms or a detector, recognised text would have nothing to be compared with.
      if (needles.empty() && !options.identifiers) continue;
      // Reserved before rendering, so that a page image is only made once there is room for it.
      auto slot = recognition.reserve();
      if (!slot) break;  // an earlier page failed
      auto png = extract::render_page_for_recognition(*page, kAuditDpi);
      if (!png) {
        recognition.fail(i, png.error());
        break;
      }
      if (!*png) continue;  // one flat colour: nothing on it can be read
      // The task outlives this loop pass, so it owns the image, the page number and the seen
      // kinds; needles and options are references that stay valid past finish().
      recognition.submit(std::move(*slot), i,
                         [&, n, png = std::move(**png), seen = std::move(seen), &result = pages[i].ocr](
                             ocr::OcrImageSession& ocr) mutable -> Result<void, PdfError> {
                           auto found = ocr_audit_page(png, n, needles, ocr, options.identifiers, std::move(seen));
                           png.wipe();
                           if (!found) return std::unexpected(found.error());
                           result = std::move(*found);
                           return {};
                         });
    }
    // Pages are released with PDFium; recognition needs only the page images.
    if (auto done = recognition.finish(); !done) return std::unexpected(done.error());
  }

  std::vector<LeakFinding> findings = std::move(document_findings);
  // looked_at counts from 1, so the span includes the last page reached; with no pages it is
  // empty.
  for (PageOutcome& page : std::span(pages).first(looked_at)) {
    for (LeakFinding& f : page.text_layer) findings.push_back(std::move(f));
    for (LeakFinding& f : page.ocr) findings.push_back(std::move(f));
  }
  return findings;
}

}  // namespace

Result<LeakAuditReport, PdfError> verify_pdf_no_leaks(std::span<const std::uint8_t> pdf,
                                                      std::span<const std::string> terms,
                                                      const AuditOptions& options) {
  const auto provider = ocr::default_ocr_provider();
  return verify_pdf_no_leaks_with_ocr(pdf, terms, *provider, options);
}

Result<LeakAuditReport, PdfError> verify_pdf_no_leaks_with_ocr(std::span<const std::uint8_t> pdf,
                                                               std::span<const std::string> terms,
                                                               const ocr::OcrProvider& provider,
                                                               const AuditOptions& options) {
  // Terms shorter than two characters after trimming drop out, so a list holding only "A" is
  // treated like an empty one.
  const std::vector<Needle> needles = build_needles(terms);
  LeakAuditReport report;
  auto objects = audit_pdf_objects(pdf, needles, report.checked_items);
  if (!objects) return std::unexpected(PdfError::leak_audit(objects.error()));
  report.findings = std::move(objects->findings);
  report.checked_items.emplace_back("Decompressed page content streams & /ActualText");
  report.checked_items.emplace_back("PDFium rendered text layer extraction");
  report.checked_items.emplace_back("OCR verification of final rendered pages");

  auto rendered = audit_rendered_pages(pdf, needles, objects->page_count, provider, options);
  if (!rendered) return std::unexpected(rendered.error());
  for (LeakFinding& f : *rendered) report.findings.push_back(std::move(f));
  // Set last, once both halves have added their findings.
  report.passed = report.findings.empty();
  return report;
}

}  // namespace quorvel::pdf::audit
