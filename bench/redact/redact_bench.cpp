// quorvel-redact-bench [pages]: draws a scanned document (default 10 A4
// pages, each one 200 dpi picture of dense text naming a patient) and times
// what a redacted export does with it: extraction (recognition of every
// page through the sidecar), burn-in of the patient's name and number, and
// the leak audit of the result (recognition of every page again). The same
// page images the audit recognises are then given to the plain `tesseract`
// command one after another, once each. Prints seconds for each and the
// ratio of the whole export to that.
#include <quorvel/ocr/provider.hpp>
#include <quorvel/pdf/burn_in.hpp>
#include <quorvel/pdf/extract.hpp>
#include <quorvel/pdf/leak_audit.hpp>
#include <quorvel/pdf/pdfium_loader.hpp>
#include <quorvel/testsupport/process.hpp>

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::testsupport::run_quietly;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds the PDF in memory. Each page holds one picture and no text, so the words can be had only
// by recognition. Cairo hands over the output in pieces and the callback appends them to `pdf`,
// whose address it receives as `closure`; the string must stay in place until the surface is
// finished.
std::string scanned_document(int pages) {
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &pdf, 595.28, 841.89);
  cairo_t* cr = cairo_create(surface);
  const char* lines[] = {
      "Concerne : Madame Marie Dubois, NISS 50.03.12-123.45, vue en consultation.",
      "Le patient habite rue de la Loi 16 a Bruxelles depuis le 3 mars 2019.",
      "De patient woont in de Veldstraat 12 te Gent en is geboren op 4 mei 1975.",
      "The patient was seen on 12 January for a follow-up of the knee surgery.",
  };
  for (int p = 0; p < pages; ++p) {
    cairo_surface_t* scan = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1654, 2339);
    cairo_t* sc = cairo_create(scan);
    cairo_set_source_rgb(sc, 1, 1, 1);
    cairo_paint(sc);
    cairo_set_source_rgb(sc, 0, 0, 0);
    cairo_select_font_face(sc, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(sc, 30);
    // Each page starts one sentence further on, so four pages in a row all differ. With 42 lines
    // to a page, the line naming the patient appears 10 or 11 times on each.
    int i = p;
    for (double y = 140; y < 2339 - 140; y += 50, ++i) {
      cairo_move_to(sc, 130, y);
      cairo_show_text(sc, lines[i % 4]);
    }
    cairo_destroy(sc);
    // Without this save and the restore below, the scale would build up from page to page: 0.36 on
    // the first, about 0.13 on the second.
    cairo_save(cr);
    // Turns pixels at 200 dpi into points: 1654 x 0.36 is 595.44 and 2339 x 0.36 is 842.04, just
    // enough to cover the page.
    cairo_scale(cr, 72.0 / 200.0, 72.0 / 200.0);
    cairo_set_source_surface(cr, scan, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_show_page(cr);
    cairo_surface_destroy(scan);
  }
  cairo_destroy(cr);
  // Finishing sends the rest of the PDF through the callback, so it has to happen before `pdf` is
  // returned.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return pdf;
}


// The output's pages rendered as the audit renders them.
std::vector<std::filesystem::path> page_images(std::span<const std::uint8_t> pdf, const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> paths;
  auto pdfium = quorvel::pdf::pdfium_loader::load_pdfium();
  auto doc = pdfium->load_document(pdf);
  for (int i = 0; i < doc->page_count(); ++i) {
    auto page = doc->load_page(i);
    auto png = quorvel::pdf::extract::render_page_to_png(*page, 200);
    // Page indexes start at 0 and file names at 1, so index 0 becomes page-1.png. The paths are
    // returned in page order.
    const auto path = dir / ("page-" + std::to_string(i + 1) + ".png");
    // The stream closes at the end of this statement, so the image is fully written before another
    // program reads it.
    std::ofstream(path, std::ios::binary).write(png->data(), static_cast<std::streamsize>(png->size()));
    paths.push_back(path);
  }
  return paths;
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const std::string source = scanned_document(pages);
  // The span only points into `source`, which must stay alive and unchanged through extraction and
  // burn-in.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(source.data()), source.size());
  const auto provider = quorvel::ocr::default_ocr_provider();

  auto start = Clock::now();
  auto extracted = quorvel::pdf::extract::extract_pdf_document(bytes, *provider);
  if (!extracted) {
    std::fprintf(stderr, "extraction failed: %s\n", extracted.error().message().c_str());
    return 1;
  }
  const double extract_s = seconds_since(start);

  // These must match the first sentence drawn by `scanned_document`. The same list goes to the
  // burn-in and the audit, so a change to that sentence has to be made here too.
  const std::vector<std::string> terms = {"Marie Dubois", "50.03.12-123.45"};
  start = Clock::now();
  // Works on the original bytes together with the pages found by the extraction, which is why that
  // stage must succeed first.
  auto redacted = quorvel::pdf::burn_in::burn_in_redact_pdf(bytes, terms, extracted->pages, {}, 200);
  const double burn_s = seconds_since(start);
  if (!redacted) {
    std::fprintf(stderr, "burn-in failed: %s\n", redacted.error().message().c_str());
    return 1;
  }
  start = Clock::now();
  // The audit gets the redacted bytes, not the source.
  auto report = quorvel::pdf::audit::verify_pdf_no_leaks(redacted->bytes(), terms);
  const double audit_s = seconds_since(start);
  // An error here means the audit could not be completed. Text it still finds is not an error:
  // that is in `report->passed`, and the benchmark goes on to print its figures.
  if (!report) {
    std::fprintf(stderr, "audit failed: %s\n", report.error().message().c_str());
    return 1;
  }

  const auto dir = std::filesystem::temp_directory_path() / ("quorvel-redact-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The images are made before the clock is restarted, so tesseract's time covers neither the
  // rendering nor the writing of the files.
  const auto images = page_images(redacted->bytes(), dir);
  start = Clock::now();
  bool tesseract_ok = true;
  // `run_quietly` stands on the left of the `&&`, so the remaining pages are still recognised
  // after one has failed, and the failure is remembered.
  for (const auto& image : images)
    tesseract_ok = run_quietly({"tesseract", image.string(), "-", "-l", "eng+fra+nld+deu"}) && tesseract_ok;
  const double tesseract_s = seconds_since(start);
  std::filesystem::remove_all(dir);

  std::printf("pages %d, %u hardware threads, audit %s with %zu finding(s)\n", pages,
              std::thread::hardware_concurrency(), report->passed ? "passed" : "FAILED", report->findings.size());
  // Only the three stages of the export are added up; the page images made for the comparison are
  // not part of it.
  const double export_s = extract_s + burn_s + audit_s;
  std::printf("extraction (OCR of every page)      %7.2f s  (%.3f s/page)\n", extract_s, extract_s / pages);
  std::printf("burn-in                             %7.2f s  (%.3f s/page)\n", burn_s, burn_s / pages);
  std::printf("leak audit                          %7.2f s  (%.3f s/page)\n", audit_s, audit_s / pages);
  std::printf("extraction + burn-in + audit        %7.2f s\n", export_s);
  std::printf("tesseract, %d pages one by one      %7.2f s%s\n", pages, tesseract_s, tesseract_ok ? "" : " (FAILED)");
  // Above 1 the export takes longer than tesseract alone: 12 s against 8 s prints 1.50.
  std::printf("ratio (extraction + burn-in + audit) / tesseract  %6.2f\n", export_s / tesseract_s);
  // The exit status is 0 only if the audit passed and tesseract succeeded on every page, so a
  // script can rely on it without reading the output.
  return report->passed && tesseract_ok ? 0 : 1;
}
