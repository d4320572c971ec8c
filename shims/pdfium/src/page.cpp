// Pages, their displayed size and the mapping from page space to pixels.
#include "shim.hpp"

#include "page_budget.hpp"

#include <poppler.h>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <utility>

// Loads pages for display and converts between the user space of the file, the turned page space
// and device pixels. A page passes its work budget first, then gets a Poppler page and a qpdf
// object for the same index. Its size is checked at load, so later divisions by width and height
// need no check of their own. The page keeps a plain pointer to its document.
qpdfium_page::~qpdfium_page() {
  if (poppler) g_object_unref(poppler);
}

namespace {

// Accepts the corners in either order and sorts them: [600 800 0 0] becomes left 0, bottom 0,
// right 600, top 800. On failure the output keeps its old value, which page_geometry relies on for
// its defaults.
bool read_box(QPDFObjectHandle box, qpdfium::Rect& out) {
  if (!box.isArray() || box.getArrayNItems() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle item = box.getArrayItem(i);
    if (!item.isNumber()) return false;
    v[i] = item.getNumericValue();
    if (!std::isfinite(v[i])) return false;
  }
  out = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
  return true;
}

}  // namespace

// As Poppler shows a page: the crop box clipped to the media box, turned by
// /Rotate (a multiple of 90, taken modulo 360).
qpdfium::PageGeometry qpdfium::page_geometry(QPDFObjectHandle page) {
  QPDFPageObjectHelper helper(page);
  // US Letter in points, used when the page neither has nor inherits a readable media box.
  Rect media{0, 0, 612, 792};
  read_box(helper.getAttribute("/MediaBox", false), media);
  Rect crop = media;
  if (read_box(helper.getAttribute("/CropBox", false), crop)) {
    crop = {std::max(crop.left, media.left), std::max(crop.bottom, media.bottom), std::min(crop.right, media.right),
            std::min(crop.top, media.top)};
    // A crop box that lies outside the media box leaves no area after clipping, so the whole media
    // box is used instead.
    if (crop.right <= crop.left || crop.top <= crop.bottom) crop = media;
  }
  PageGeometry g;
  g.crop_left = crop.left;
  g.crop_bottom = crop.bottom;
  g.crop_width = crop.right - crop.left;
  g.crop_height = crop.top - crop.bottom;
  QPDFObjectHandle rotate = helper.getAttribute("/Rotate", false);
  // The second modulo brings negative angles into range: -90 gives -90 + 360 = 270, and 450 gives
  // 90.
  if (rotate.isInteger()) g.rotate = static_cast<int>(((rotate.getIntValue() % 360) + 360) % 360);
  if (g.rotate % 90 != 0) g.rotate = 0;
  return g;
}

// Moves the origin to the crop corner, then turns clockwise. With a 600 by 800 crop at the origin
// and a rotation of 90, the point (10, 20) becomes (20, 590) on a page shown 800 wide and 600
// high.
qpdfium::Rect qpdfium::PageGeometry::to_page_space(const Rect& user) const {
  auto point = [&](double x, double y) -> std::pair<double, double> {
    const double u = x - crop_left, v = y - crop_bottom;
    switch (rotate) {
      case 90: return {v, crop_width - u};
      case 180: return {crop_width - u, crop_height - v};
      case 270: return {crop_height - v, u};
      default: return {u, v};
    }
  };
  const auto [ax, ay] = point(user.left, user.bottom);
  const auto [bx, by] = point(user.right, user.top);
  // Turning can swap which corner is lower or further left, so the edges are sorted again.
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

extern "C" {

QPDFIUM_EXPORT FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index) {
  return qpdfium::guarded<FPDF_PAGE>(nullptr, [&]() -> FPDF_PAGE {
    if (!document || qpdfium::fault("FPDF_LoadPage") || page_index < 0 ||
        static_cast<std::size_t>(page_index) >= document->pages.size()) {
      qpdfium::set_last_error(FPDF_ERR_PAGE);
      return nullptr;
    }
    // Measured before Poppler reads the page: past the limits its work could
    // take minutes and gigabytes.
    if (auto over = quorvel::pdfbudget::page_over_budget(document->pages[static_cast<std::size_t>(page_index)])) {
      qpdfium::set_limit_error(std::move(*over));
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
    // Written with isfinite because NaN would pass both comparisons with zero.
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

// Page space has its origin at the bottom left, device space at the top left, hence the flip in y.
// For a page 600 high drawn 1200 pixels high from 0, page_y 500 lands at (600 - 500) * 1200 / 600
// = 200.
QPDFIUM_EXPORT FPDF_BOOL FPDF_PageToDevice(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y,
                                           int rotate, double page_x, double page_y, int* device_x, int* device_y) {
  if (!page || !device_x || !device_y || rotate != 0 || size_x <= 0 || size_y <= 0) return false;
  if (qpdfium::fault("FPDF_PageToDevice")) return false;
  const double x = start_x + page_x * size_x / page->width;
  const double y = start_y + (page->height - page_y) * size_y / page->height;
  // Keeps the rounded values within int, whose maximum is about 2.147e9. The outputs stay
  // untouched on failure.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 2e9 || std::fabs(y) > 2e9) return false;
  *device_x = static_cast<int>(std::lround(x));
  *device_y = static_cast<int>(std::lround(y));
  return true;
}

}  // extern "C"
