// What a Pdfium instance owns: the opened shared library, its bound entry
// points and the process-wide PDFium lock.
#pragma once

#include "pdfium_api.hpp"

#include "quorvel/pdf/pdfium.hpp"

namespace quorvel::pdf {

// The process-wide lock. Not a std::mutex: an instance may be dropped on
// another thread than the one that loaded it.
void acquire_pdfium_lock();
void release_pdfium_lock();

struct Pdfium::Loaded {
  void* library = nullptr;  // dlopen handle
  PdfiumApi api;
  bool initialised = false;
  bool holds_lock = false;

  Loaded() = default;
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ~Loaded();
};

}  // namespace quorvel::pdf
