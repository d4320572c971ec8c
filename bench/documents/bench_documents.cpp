// Throughput of the document paths: ingest of a 100-page DOCX and of a
// 50-page digital PDF (MB/s of the file and pages/s), and generation of a
// 100-page clean-text PDF (pages/s).
#include "quorvel/ingest/docx.hpp"
#include "quorvel/ingest/ingest.hpp"
#include "quorvel/pdf/text_pdf.hpp"
#include "quorvel/pdf/text_pdf_layout.hpp"

#include "zip_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

constexpr int kPages = 100;

// One page of a clinical letter as Word writes it: paragraphs with
// properties, several runs per paragraph, a tab, and a page break.
std::string docx_page(int page) {
  // A page is 30 paragraphs of four text runs and one tab run, then a paragraph holding only the
  // page break. At 100 pages that makes 3,100 paragraphs and 12,000 text runs for the reader to
  // walk.
  std::string xml;
  for (int p = 0; p < 30; ++p) {
    xml += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:spacing w:after=\"120\"/></w:pPr>";
    for (int r = 0; r < 4; ++r) {
      xml += "<w:r><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/><w:sz w:val=\"22\"/></w:rPr>"
             "<w:t xml:space=\"preserve\">Le patient [PERSON_1] est suivi pour un contr\xC3\xB4le, page " +
             std::to_string(page) + " </w:t></w:r>";
    }
    xml += "<w:r><w:tab/><w:t>fin.</w:t></w:r></w:p>";
  }
  xml += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
  return xml;
}

// Size of the document.xml last built by make_docx, kept here because that function returns only
// the finished zip. BM_IngestDocx100Pages reads it after its own call.
std::size_t g_document_xml_bytes = 0;

// Wraps the pages in one w:body and zips the result as the only entry passed to make_zip, so the
// benchmark measures the body text without styles, headers or other parts.
std::string make_docx(int pages) {
  std::string body;
  for (int i = 1; i <= pages; ++i) body += docx_page(i);
  std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
      body + "</w:body></w:document>";
  // Must come before the return, which moves document into the zip entry.
  g_document_xml_bytes = document.size();
  return quorvel::ingest::testing::make_zip({{.name = "word/document.xml", .content = std::move(document)}});
}

void BM_IngestDocx100Pages(benchmark::State& state) {
  const std::string docx = make_docx(kPages);
  // A view of docx as unsigned bytes, without a copy; docx has to outlive the timed loop.
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(docx.data()), docx.size());
  for (auto _ : state) {
    auto text = quorvel::ingest::extract_docx_text(bytes);
    if (!text) state.SkipWithError(text.error().message().c_str());
    benchmark::DoNotOptimize(text);
  }
  // Counts the compressed file, so this figure is far below xml_bytes/s for the same run.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(docx.size()));
  // A rate counter is divided by the elapsed time: 20 iterations of 100 pages in 4 s show as 500
  // pages/s.
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPages,
                                                 benchmark::Counter::kIsRate);
  // The file compresses well; the inflated markup is what the reader walks.
  state.counters["xml_bytes/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(g_document_xml_bytes), benchmark::Counter::kIsRate,
      benchmark::Counter::kIs1024);
  state.counters["docx_bytes"] = static_cast<double>(docx.size());
}
BENCHMARK(BM_IngestDocx100Pages)->Unit(benchmark::kMillisecond);

// About 100 pages: a metadata block, then per page a section with a short
// laboratory table and paragraphs with placeholder tags.
std::string clean_text_of_pages(int pages) {
  // The argument is a number of sections, not of pages: no page break is written, and the layout
  // decides where pages end. Both callers therefore report a page count they have measured. This
  // patient block appears once, ahead of the sections.
  std::string text = "Patient : [PATIENT]\nN\xC3\xA9 le [AGE: 45 ans]\nDossier : [DOSSIER_ID]\n\n";
  for (int i = 0; i < pages; ++i) {
    text += "H\xC3\x89MATOLOGIE\nH\xC3\xA9moglobine 13.5 g/dL 12.0-16.0\nLeucocytes 7.5 10^3/\xC2\xB5l 4.0-10.0\n"
            "Glucose 95 mg/dL 70-110\n\n";
    // Sixteen identical paragraphs follow each table and make up most of a section; changing their
    // number changes how many pages the PDF gets.
    for (int p = 0; p < 16; ++p)
      text += "Cher confr\xC3\xA8re, je revois [PATIENT] ce jour. Le bilan montre une \xC3\xA9volution favorable, "
              "sans nouvel \xC3\xA9pisode depuis la derni\xC3\xA8re consultation chez [DOCTOR_1] \xC3\xA0 [HOSPITAL].\n\n";
  }
  return text;
}

void BM_CleanPdf100Pages(benchmark::State& state) {
  namespace ct = quorvel::pdf::clean_text;
  const std::string text = clean_text_of_pages(kPages);
  // The fonts, the prepared lines and the layout serve only to count the pages, once and outside
  // the timed loop. The loop itself starts again from the raw text.
  auto regular = quorvel::pdf::FontFace::parse(quorvel::pdf::builtin_fonts::regular());
  auto bold = quorvel::pdf::FontFace::parse(quorvel::pdf::builtin_fonts::bold());
  auto lines = ct::prepare_lines(text, [&](char32_t c) { return regular->has_glyph(c); });
  const std::size_t pages = ct::layout_pages(ct::parse_blocks(lines), *regular, *bold).size();
  for (auto _ : state) {
    auto pdf = ct::generate_clean_pdf(text);
    if (!pdf) state.SkipWithError(pdf.error().c_str());
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["pdf_pages"] = static_cast<double>(pages);
  // Uses the measured count, not kPages: with 120 pages laid out, 10 iterations in 2 s give 600
  // pages/s.
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CleanPdf100Pages)->Unit(benchmark::kMillisecond);

// Digital pages never reach OCR; a call would fail the run.
class NoOcr final : public quorvel::ocr::OcrProvider {
 public:
  std::expected<quorvel::ocr::OcrDocument, quorvel::ocr::OcrError> ocr_pdf_bytes(std::span<const std::uint8_t>,
                                                                               bool) const override {
    return std::unexpected(quorvel::ocr::OcrError::unavailable("benchmark"));
  }
  std::expected<quorvel::ocr::OcrDocument, quorvel::ocr::OcrError> ocr_image_bytes(
      std::span<const std::uint8_t>) const override {
    return std::unexpected(quorvel::ocr::OcrError::unavailable("benchmark"));
  }
  // Unlike the two OCR calls this one succeeds, with an empty list, so merely asking for the
  // languages is not an error.
  std::expected<std::vector<quorvel::ocr::OcrLanguageStatus>, quorvel::ocr::OcrError> list_available_ocr_languages()
      const override {
    return std::vector<quorvel::ocr::OcrLanguageStatus>{};
  }
};

// The input is a PDF made by generate_clean_pdf before timing starts, so the text layer being read
// is the one this library writes. If that generation fails there is nothing to ingest and the
// benchmark is skipped with its error.
void BM_IngestDigitalPdf50Pages(benchmark::State& state) {
  auto pdf = quorvel::pdf::clean_text::generate_clean_pdf(clean_text_of_pages(50));
  if (!pdf) {
    state.SkipWithError(pdf.error().c_str());
    return;
  }
  NoOcr provider;
  // Taken from the ingested document, as the 50 passed above counts sections. It stays 0 if the
  // first ingest fails.
  std::size_t pages = 0;
  for (auto _ : state) {
    auto doc = quorvel::ingest::ingest_bytes(*pdf, quorvel::ingest::SourceKind::Pdf, provider);
    if (!doc) {
      state.SkipWithError(doc.error().message().c_str());
      break;
    }
    pages = doc->pages.size();
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pdf->size()));
  state.counters["pdf_pages"] = static_cast<double>(pages);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IngestDigitalPdf50Pages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
