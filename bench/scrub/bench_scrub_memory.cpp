// Peak heap of one quorvel-scrub run per input byte, on the scrub
// benchmark's corpus joined into one text (10 MB), with and without --vault.
// Every operator new of the process is counted; the figure is the highest
// amount alive during the run, less what was alive before it (the corpus),
// divided by the size of the input. The program reads its input itself, so
// its own copy counts.
//
//   bench_scrub_memory [MEGABYTES] [--write FILE]   (FILE: the joined text, to
//                                                    measure the program itself)
#include "cli.hpp"

#include <quorvel/testsupport/corpus.hpp>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* counted(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t live = g_live += malloc_usable_size(p);
  for (std::size_t peak = g_peak; live > peak && !g_peak.compare_exchange_weak(peak, live);) {
  }
  return p;
}

void uncounted(void* p) noexcept {
  if (p == nullptr) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}

// An output stream that keeps nothing.
struct NullBuffer : std::streambuf {
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

double peak_per_byte(const std::string& text, std::vector<std::string_view> args) {
  std::istringstream in(text);
  NullBuffer sink;
  std::ostream out(&sink);
  std::ostringstream err;
  const std::size_t before = g_live;
  g_peak = before;
  const int status = quorvel::tools::run_scrub_tool(args, in, out, err);
  if (status != 0) std::fprintf(stderr, "quorvel-scrub failed: %s", err.str().c_str());
  return static_cast<double>(g_peak - before) / static_cast<double>(text.size());
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

int main(int argc, char** argv) {
  std::size_t megabytes = 10;
  std::string write_to;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--write" && i + 1 < argc) {
      write_to = argv[++i];
    } else {
      megabytes = std::strtoul(argv[i], nullptr, 10);
    }
  }
  std::string text;
  for (const auto& doc : quorvel::testsupport::generate_corpus(megabytes << 20)) text += doc.text + "\f";
  if (!write_to.empty()) std::ofstream(write_to, std::ios::binary) << text;

  std::printf("input: %.1f MB\n", static_cast<double>(text.size()) / 1e6);
  std::printf("peak heap per input byte, JSON output:  %.1f\n", peak_per_byte(text, {"--date", "2026-03-14"}));
  std::printf("peak heap per input byte, --vault:      %.1f\n",
              peak_per_byte(text, {"--date", "2026-03-14", "--vault"}));
  return 0;
}
