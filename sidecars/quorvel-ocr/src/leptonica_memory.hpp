// Leptonica holds every picture Tesseract and the skew finder make of a page
// (grey copies, thresholded copies, reductions): page content, like the
// bitmaps of bitmap.hpp. After this call its pixel memory is zeroed before it
// goes back to the allocator. Once per process, before the first picture;
// further calls change nothing.
#pragma once

namespace quorvel_ocr {

void wipe_leptonica_pixels_on_release();

}  // namespace quorvel_ocr
