#include "leptonica_memory.hpp"

#include <leptonica/allheaders.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace quorvel_ocr {
namespace {

// Plain malloc underneath, so that memory allocated before the switch (or by
// code that frees pixel data itself) can go through either function.
void* allocate(std::size_t size) { return std::malloc(size); }

void wipe_and_free(void* block) {
  if (block) explicit_bzero(block, malloc_usable_size(block));
  std::free(block);
}

}  // namespace

void wipe_leptonica_pixels_on_release() {
  static const bool installed = [] {
    setPixMemoryManager(&allocate, &wipe_and_free);
    return true;
  }();
  (void)installed;
}

}  // namespace quorvel_ocr
