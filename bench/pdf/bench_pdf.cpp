// PDF engine against Poppler's own programs, side by side on the same files:
//   text and word boxes of a 20-page digital PDF (pages/s) vs `pdftotext -bbox`;
//   rendering an A4 page at 200 dpi (ms/page) vs `pdftoppm -r 200` (PPM and PNG);
//   the extraction of any PDFs named on the command line vs `pdftotext -bbox`.
// The external programs include their start-up, as a caller of them would pay.
#include <quorvel/testsupport/pdf_fixtures.hpp>

#include <quorvel/ocr/provider.hpp>
#include <quorvel/pdf/extract.hpp>
#include <quorvel/pdf/pdfium_loader.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <iostream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::pdf::testing::Bytes;

// Fills the provider parameter of the extraction without doing any recognition: both recognition
// calls return an error. The language list is an empty success, so asking for it does not fail.
class NoOcr : public quorvel::ocr::OcrProvider {
 public:
  std::expected<quorvel::ocr::OcrDocument, quorvel::ocr::OcrError> ocr_pdf_bytes(std::span<const std::uint8_t>,
                                                                                bool) const override {
    return std::unexpected(quorvel::ocr::OcrError::execution("no OCR in this benchmark"));
  }
  std::expected<quorvel::ocr::OcrDocument, quorvel::ocr::OcrError> ocr_image_bytes(
      std::span<const std::uint8_t>) const override {
    return std::unexpected(quorvel::ocr::OcrError::execution("no OCR in this benchmark"));
  }
  std::expected<std::vector<quorvel::ocr::OcrLanguageStatus>, quorvel::ocr::OcrError> list_available_ocr_languages()
      const override {
    return std::vector<quorvel::ocr::OcrLanguageStatus>{};
  }
};

Bytes letter_pdf(int pages) {
  std::vector<quorvel::pdf::testing::PageLayout> layouts;
  for (int p = 0; p < pages; ++p) {
    quorvel::pdf::testing::PageLayout layout;
    for (int line = 0; line < 45; ++line) {
      // The vertical positions run from 60 to 60 + 44 x 16 = 764, which stays inside the 842
      // points of an A4 page. The line number makes each run's text differ from the others on its
      // page.
      layout.runs.push_back({56, 60.0 + 16.0 * line,
                           "Patient Jane Doe (born 12/03/1961, NISS 61031212345) was seen on ward " +
                               std::to_string(line) + " today.",
                           10});
    }
    layouts.push_back(std::move(layout));
  }
  return quorvel::pdf::testing::make_text_pdf(layouts);
}

// Calls `f` once untimed and then `runs` times, and returns the mean, so 10 runs mean 11 calls.
// `f` must therefore be repeatable, and `runs` must not be 0.
template <class F>
double seconds_per_run(int runs, F&& f) {
  f();  // warm-up
  const auto start = Clock::now();
  for (int i = 0; i < runs; ++i) f();
  return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

void run_or_die(const std::string& command) {
  // A result other than 0 covers both a command that could not start and one that reported an
  // error. Ending here keeps a failed command from being timed as a fast one.
  if (std::system(command.c_str()) != 0) {
    std::cerr << "bench_pdf: command failed: " << command << '\n';
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("quorvel-bench-pdf-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path doc_path = dir / "letter20.pdf";
  const fs::path page_path = dir / "letter1.pdf";
  const Bytes doc = letter_pdf(20);
  const Bytes one = letter_pdf(1);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // file, so it is complete before the external programs open it.
  std::ofstream(doc_path, std::ios::binary).write(reinterpret_cast<const char*>(doc.data()), static_cast<std::streamsize>(doc.size()));
  std::ofstream(page_path, std::ios::binary).write(reinterpret_cast<const char*>(one.data()), static_cast<std::streamsize>(one.size()));

  NoOcr no_ocr;
  const int runs = 10;
  const double ours_extract = seconds_per_run(runs, [&] {
    auto r = quorvel::pdf::extract::extract_pdf_document(doc, no_ocr);
    // The count must match the argument of `letter_pdf` above and the 20 used in the pages/s lines
    // below; change them together.
    if (!r || r->pages.size() != 20) {
      std::cerr << "bench_pdf: extraction failed\n";
      std::exit(1);
    }
  });
  // Unlike the extraction above, which works on bytes in memory, this includes starting a shell
  // and a process, reading the file and writing the result. Each run overwrites the same out.html.
  const double poppler_extract = seconds_per_run(
      runs, [&] { run_or_die("pdftotext -bbox " + doc_path.string() + " " + (dir / "out.html").string()); });

  // Rendering: a page of the 20-page file, 200 dpi.
  auto loaded = quorvel::pdf::pdfium_loader::load_pdfium();
  if (!loaded) {
    std::cerr << "bench_pdf: " << loaded.error().message() << '\n';
    return 1;
  }
  // The three objects are held in optionals so that they can be closed by hand before the end of
  // `main`.
  std::optional<quorvel::pdf::Pdfium> pdfium(std::move(*loaded));
  // The page comes from the one-page file, the same bytes that pdftoppm reads through `page_path`.
  std::optional<quorvel::pdf::Document> document(std::move(*pdfium->load_document(one)));
  std::optional<quorvel::pdf::Page> page(std::move(*document->load_page(0)));
  // A PDF point is 1/72 inch, so the scale is 200 / 72, about 2.78; an A4 page comes to about 1654
  // x 2339 pixels.
  const auto px = quorvel::pdf::extract::page_pixel_size(page->width(), page->height(), 200.0f / 72.0f);
  const int render_runs = 20;
  const double ours_rgba = seconds_per_run(render_runs, [&] {
    auto b = page->render_rgba(static_cast<int>(px.width), static_cast<int>(px.height));
    if (!b) std::exit(1);
  });
  // This includes the PNG encoding, so it is set against `pdftoppm -png`, while the raw pixels of
  // `render_rgba` are set against the uncompressed PPM output.
  const double ours_png = seconds_per_run(render_runs, [&] {
    auto b = quorvel::pdf::extract::render_page_to_png(*page, 200);
    if (!b) std::exit(1);
  });
  const double poppler_ppm = seconds_per_run(
      render_runs, [&] { run_or_die("pdftoppm -r 200 " + page_path.string() + " " + (dir / "ppm").string()); });
  const double poppler_png = seconds_per_run(
      render_runs, [&] { run_or_die("pdftoppm -png -r 200 " + page_path.string() + " " + (dir / "png").string()); });

  std::printf("text + word boxes, 20-page digital PDF:\n");
  std::printf("  quorvel extract_pdf_document  %8.1f pages/s\n", 20 / ours_extract);
  // The rates are pages per second but the ratio divides times, ours by theirs, so below 1 means
  // quorvel is faster: 0.05 s against 0.10 s prints 0.50x.
  std::printf("  pdftotext -bbox               %8.1f pages/s   (ratio %.2fx)\n", 20 / poppler_extract,
              ours_extract / poppler_extract);
  std::printf("render one A4 page at 200 dpi (%ux%u):\n", px.width, px.height);
  std::printf("  quorvel render_rgba           %8.1f ms/page\n", ours_rgba * 1e3);
  std::printf("  pdftoppm -r 200 (PPM)         %8.1f ms/page   (ratio %.2fx)\n", poppler_ppm * 1e3,
              ours_rgba / poppler_ppm);
  std::printf("  quorvel render_page_to_png    %8.1f ms/page\n", ours_png * 1e3);
  std::printf("  pdftoppm -png -r 200          %8.1f ms/page   (ratio %.2fx)\n", poppler_png * 1e3,
              ours_png / poppler_png);
  // Extraction loads its own instance: this one must go first.
  page.reset();
  // Closing runs in the reverse of the opening order: PDFium needs its pages closed before their
  // document, and the documents before the library is shut down.
  document.reset();
  pdfium.reset();

  // Further PDFs named on the command line: extraction side by side too.
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function instead of a variable.
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pages = 0;
    const double ours = seconds_per_run(runs, [&] {
      auto r = quorvel::pdf::extract::extract_pdf_document(file, no_ocr);
      if (!r) {
        std::cerr << "bench_pdf: " << argv[i] << ": " << r.error().message() << '\n';
        std::exit(1);
      }
      // The page count is known only once the extraction has run, so the lambda hands it out here;
      // every run stores it again.
      pages = r->pages.size();
    });
    const double theirs = seconds_per_run(
        runs, [&] { run_or_die("pdftotext -bbox '" + std::string(argv[i]) + "' " + (dir / "out.html").string()); });
    std::printf("%s (%zu pages):\n", argv[i], pages);
    std::printf("  quorvel extract_pdf_document  %8.1f pages/s\n", static_cast<double>(pages) / ours);
    std::printf("  pdftotext -bbox               %8.1f pages/s   (ratio %.2fx)\n", static_cast<double>(pages) / theirs,
                ours / theirs);
  }
  std::error_code ec;
  // The overload with an error code does not throw, so a directory that cannot be removed does not
  // turn a finished benchmark into a failure.
  fs::remove_all(dir, ec);
  return 0;
}
