// Pages, their displayed size and the mapping from page space to pixels.
#include "shim.hpp"

#include <poppler.h>

#include <cmath>

qpdfium_page::~qpdfium_page() {
  if (poppler) g_object_unref(poppler);
}

extern "C" {

QPDFIUM_EXPORT FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index) {
  return qpdfium::guarded<FPDF_PAGE>(nullptr, [&]() -> FPDF_PAGE {
    if (!document || qpdfium::fault("FPDF_LoadPage") || page_index < 0 ||
        static_cast<std::size_t>(page_index) >= document->pages.size()) {
      qpdfium::set_last_error(FPDF_ERR_PAGE);
      return nullptr;
    }
    auto page = std::make_unique<qpdfium_page>();
    page->document = document;
    page->poppler = poppler_document_get_page(document->poppler, page_index);
    if (!page->poppler) {
      qpdfium::set_last_error(FPDF_ERR_PAGE);
      return nullptr;
    }
    page->object = document->pages[static_cast<std::size_t>(page_index)];
    // The crop box, turned by /Rotate: the page as shown.
    poppler_page_get_size(page->poppler, &page->width, &page->height);
    if (!std::isfinite(page->width) || !std::isfinite(page->height) || page->width <= 0 || page->height <= 0) {
      qpdfium::set_last_error(FPDF_ERR_PAGE);
      return nullptr;
    }
    qpdfium::set_last_error(FPDF_ERR_SUCCESS);
    return page.release();
  });
}

QPDFIUM_EXPORT void FPDF_ClosePage(FPDF_PAGE page) {
  qpdfium::guarded_void([&] { delete page; });
}

QPDFIUM_EXPORT float FPDF_GetPageWidthF(FPDF_PAGE page) { return page ? static_cast<float>(page->width) : 0.0f; }
QPDFIUM_EXPORT float FPDF_GetPageHeightF(FPDF_PAGE page) { return page ? static_cast<float>(page->height) : 0.0f; }

QPDFIUM_EXPORT FPDF_BOOL FPDF_PageToDevice(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y,
                                           int rotate, double page_x, double page_y, int* device_x, int* device_y) {
  if (!page || !device_x || !device_y || rotate != 0 || size_x <= 0 || size_y <= 0) return false;
  if (qpdfium::fault("FPDF_PageToDevice")) return false;
  const double x = start_x + page_x * size_x / page->width;
  const double y = start_y + (page->height - page_y) * size_y / page->height;
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 2e9 || std::fabs(y) > 2e9) return false;
  *device_x = static_cast<int>(std::lround(x));
  *device_y = static_cast<int>(std::lround(y));
  return true;
}

}  // extern "C"
