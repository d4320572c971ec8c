// Bitmaps: 4 bytes a pixel (B, G, R, A in memory). Pixels the library
// allocates are zeroed before they are freed: they show a document.
#include "shim.hpp"

#include <cstdlib>
#include <cstring>

extern "C" {

QPDFIUM_EXPORT FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void* first_scan, int stride) {
  return qpdfium::guarded<FPDF_BITMAP>(nullptr, [&]() -> FPDF_BITMAP {
    if (qpdfium::fault("FPDFBitmap_CreateEx") || format != FPDFBitmap_BGRA) return nullptr;
    if (width <= 0 || height <= 0 || width > qpdfium::kMaxBitmapSide || height > qpdfium::kMaxBitmapSide) return nullptr;
    // Widened to 64 bits before multiplying, so the product cannot overflow int before it is
    // compared with the cap.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > qpdfium::kMaxBitmapPixels) {
      return nullptr;
    }
    auto bitmap = std::make_unique<qpdfium_bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    if (first_scan) {
      // Rows in the caller's memory may be padded but not shorter than the pixels: a width of 100
      // needs a stride of at least 400. The unique_ptr frees the struct on this early return.
      if (stride < width * 4) return nullptr;
      bitmap->stride = stride;
      bitmap->buffer = static_cast<unsigned char*>(first_scan);
    } else {
      // The stride argument is ignored when the library allocates; rows are packed. calloc makes
      // every pixel start as transparent black.
      bitmap->stride = width * 4;
      const std::size_t size = static_cast<std::size_t>(bitmap->stride) * static_cast<std::size_t>(height);
      bitmap->buffer = static_cast<unsigned char*>(std::calloc(size, 1));
      if (!bitmap->buffer) return nullptr;
      // Set only for memory allocated here, so FPDFBitmap_Destroy neither wipes nor frees a
      // caller's buffer.
      bitmap->owned = true;
    }
    return bitmap.release();
  });
}

QPDFIUM_EXPORT FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height,
                                             FPDF_DWORD color) {
  if (!bitmap || width <= 0 || height <= 0) return false;
  // The rectangle is clipped to the bitmap: left -5 with width 20 fills columns 0 to 14. The far
  // edges are summed as long long because left + width can exceed int. A rectangle wholly outside
  // draws nothing and still returns true.
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(left) + width, bitmap->width));
  const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(top) + height, bitmap->height));
  // The low byte goes first, turning 0xAARRGGBB into B, G, R, A: 0xFF112233 is stored as 33 22 11
  // FF. Pixels are overwritten, alpha included, not blended.
  const unsigned char px[4] = {static_cast<unsigned char>(color), static_cast<unsigned char>(color >> 8),
                               static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 24)};
  for (int y = y0; y < y1; ++y) {
    unsigned char* row = bitmap->buffer + static_cast<std::size_t>(y) * bitmap->stride;
    for (int x = x0; x < x1; ++x) std::memcpy(row + static_cast<std::size_t>(x) * 4, px, 4);
  }
  return true;
}

QPDFIUM_EXPORT void* FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap) { return bitmap ? bitmap->buffer : nullptr; }
QPDFIUM_EXPORT int FPDFBitmap_GetWidth(FPDF_BITMAP bitmap) { return bitmap ? bitmap->width : 0; }
QPDFIUM_EXPORT int FPDFBitmap_GetHeight(FPDF_BITMAP bitmap) { return bitmap ? bitmap->height : 0; }
QPDFIUM_EXPORT int FPDFBitmap_GetStride(FPDF_BITMAP bitmap) { return bitmap ? bitmap->stride : 0; }

QPDFIUM_EXPORT void FPDFBitmap_Destroy(FPDF_BITMAP bitmap) {
  if (!bitmap) return;
  if (bitmap->owned) {
    // The wipe has to come before the free, and explicit_bzero is used because a plain memset on
    // memory about to be freed may be optimised away.
    explicit_bzero(bitmap->buffer, static_cast<std::size_t>(bitmap->stride) * static_cast<std::size_t>(bitmap->height));
    std::free(bitmap->buffer);
  }
  delete bitmap;
}

}  // extern "C"
