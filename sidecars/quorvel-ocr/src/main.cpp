// quorvel-ocr: recognises the text of a PDF or an image and prints it as one
// JSON document. Exit status 0 on success; 1 with one message on standard
// error otherwise.
#include "run.hpp"
#include "standard_streams.hpp"

#include <omp.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Tesseract is built with OpenMP, which costs three to four times the CPU
  // for no gain in time. The OpenMP runtime has read its environment before
  // main, so the variable alone is not enough: no parallel region may start
  // a team either.
  ::setenv("OMP_THREAD_LIMIT", "1", 1);
  omp_set_max_active_levels(0);
  const auto streams = quorvel_ocr::StandardStreams::silence();

  std::string message;
  try {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto result = quorvel_ocr::run(args, [&](std::string_view line) { streams.write_output(line); });
    if (result) {
      streams.write_output(*result);
      return 0;
    }
    message = std::move(result.error().detail);
  } catch (const std::bad_alloc&) {
    message = "out of memory";
  } catch (const std::exception& e) {
    message = e.what();
  }
  message += '\n';
  streams.write_error(message);
  return 1;
}
