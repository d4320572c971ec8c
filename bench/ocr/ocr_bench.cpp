// quorvel-ocr-bench [runs]: draws a dense A4 page at 200 dpi (1654 x 2339
// pixels) and recognises it with the sidecar and with the plain `tesseract`
// command (same languages), printing seconds per page (wall and CPU) for each.
#include <quorvel/testsupport/process.hpp>

#include <cairo.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void draw_page(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1654, 2339);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // The unit here is pixels, because an image surface is drawn one unit to the pixel: 30 pixels x
  // 72 / 200 is 10.8 points.
  cairo_set_font_size(cr, 30);  // about 11 pt at 200 dpi
  const char* lines[] = {
      "Le patient habite rue de la Loi 16 à Bruxelles depuis le 3 mars 2019.",
      "De patiënt woont in de Veldstraat 12 te Gent en is geboren op 4 mei 1975.",
      "The patient was seen on 12 January for a follow-up of the knee surgery.",
      "Der Patient wurde am 5. Februar in der Praxis in Eupen untersucht.",
  };
  double y = 140;
  // The baselines run from 140 to 2190 in steps of 50, which gives 42 lines and keeps a margin of
  // 140 pixels at top and bottom. The four sentences repeat in turn, so each language appears 10
  // or 11 times.
  for (int i = 0; y < 2339 - 140; ++i, y += 50) {
    cairo_move_to(cr, 130, y);
    cairo_show_text(cr, lines[i % 4]);
  }
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

struct Timing {
  double wall = 0;
  double cpu = 0;
  bool ok = true;
};

// The kernel keeps one running total for the children that have ended and been waited for, so a
// caller needs the difference of two readings. User and system time are added: 2.5 s and 0.25 s
// give 2.75.
double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// The CPU time is what the waited-for children took during the run.
Timing run(const std::vector<std::string>& args) {
  Timing t;
  const double cpu_before = children_cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  t.ok = quorvel::testsupport::run_quietly(args);
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.cpu = children_cpu_seconds() - cpu_before;
  return t;
}

// Sums the runs and prints the averages. The first failed run ends the series with a message and
// no figures, so a partial average is never shown. `runs` must be at least 1 because it is the
// divisor.
void report(const char* name, const std::vector<std::string>& args, int runs) {
  Timing total;
  for (int i = 0; i < runs; ++i) {
    const Timing t = run(args);
    if (!t.ok) {
      std::printf("%-10s failed to run\n", name);
      return;
    }
    total.wall += t.wall;
    total.cpu += t.cpu;
  }
  std::printf("%-10s %.2f s/page (CPU %.2f s/page), A4 at 200 dpi, %d runs\n", name, total.wall / runs,
              total.cpu / runs, runs);
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1, as is a negative count, so `report`
  // never divides by zero.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const auto page = std::filesystem::temp_directory_path() / ("quorvel-ocr-bench-" + std::to_string(getpid()) + ".png");
  draw_page(page.string());
  // Both programs read the same PNG file, so drawing it stays outside the timings.
  report("sidecar", {QUORVEL_OCR_SIDECAR, "--image", page.string()}, runs);
  report("tesseract", {"tesseract", page.string(), "-", "-l", "eng+fra+nld+deu"}, runs);
  std::filesystem::remove(page);
  return 0;
}
