// Annotations of a page, from its /Annots array (qpdf).
#include "shim.hpp"

#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// UTF-8 as 0-terminated UTF-16LE into `buffer` when it is large enough;
// the bytes the whole value takes.
unsigned long put_utf16le(const std::string& utf8, unsigned short* buffer, unsigned long buflen) {
  // The return value is a byte count that includes the terminator, and it is the same whether or
  // not anything was written. A caller can therefore ask with a null buffer, allocate that many
  // bytes and call again. "A" gives the units 0x0041 and 0, so 4 bytes; an empty string still
  // takes 2, which keeps it distinct from the 0 that callers return for a missing value.
  std::vector<unsigned short> units;
  const std::string be = QUtil::utf8_to_utf16(utf8);  // big-endian, with a byte-order mark
  // Starting at 2 skips the byte-order mark. Each byte pair becomes one unit in host order, which
  // is UTF-16LE in memory on a little-endian machine. A character beyond U+FFFF arrives as two
  // pairs and takes two units.
  for (std::size_t i = 2; i + 1 < be.size(); i += 2) {
    units.push_back(static_cast<unsigned short>((static_cast<unsigned char>(be[i]) << 8) |
                                                static_cast<unsigned char>(be[i + 1])));
  }
  units.push_back(0);
  const unsigned long needed = static_cast<unsigned long>(units.size() * sizeof(unsigned short));
  // All or nothing: a buffer that is too short is left untouched, never partly filled.
  if (buffer && buflen >= needed) std::copy(units.begin(), units.end(), buffer);
  return needed;
}

}  // namespace

extern "C" {

QPDFIUM_EXPORT int FPDFPage_GetAnnotCount(FPDF_PAGE page) {
  return qpdfium::guarded(0, [&] {
    if (!page) return 0;
    QPDFObjectHandle annots = page->object.getKey("/Annots");
    // Counts raw array entries, including ones that are not dictionaries. FPDFPage_GetAnnot
    // returns null for those, so a loop up to this count has to skip null handles.
    return annots.isArray() ? annots.getArrayNItems() : 0;
  });
}

QPDFIUM_EXPORT FPDF_ANNOTATION FPDFPage_GetAnnot(FPDF_PAGE page, int index) {
  return qpdfium::guarded<FPDF_ANNOTATION>(nullptr, [&]() -> FPDF_ANNOTATION {
    if (!page || index < 0) return nullptr;
    QPDFObjectHandle annots = page->object.getKey("/Annots");
    if (!annots.isArray() || index >= annots.getArrayNItems()) return nullptr;
    QPDFObjectHandle dict = annots.getArrayItem(index);
    if (!dict.isDictionary()) return nullptr;
    // The caller owns this handle and releases it with FPDFPage_CloseAnnot. It keeps the page
    // pointer, which FPDFAnnot_GetRect later follows, so the page must still be open then.
    return new qpdfium_annotation{page, dict};
  });
}

QPDFIUM_EXPORT void FPDFPage_CloseAnnot(FPDF_ANNOTATION annot) { delete annot; }

QPDFIUM_EXPORT FPDF_BOOL FPDFAnnot_HasKey(FPDF_ANNOTATION annot, FPDF_BYTESTRING key) {
  return qpdfium::guarded(0, [&] {
    if (!annot || !key) return 0;
    // Keys are passed without the slash that PDF names carry here: "Contents" looks up
    // "/Contents".
    return annot->dict.hasKey("/" + std::string(key)) ? 1 : 0;
  });
}

QPDFIUM_EXPORT int FPDFAnnot_GetSubtype(FPDF_ANNOTATION annot) {
  return qpdfium::guarded(FPDF_ANNOT_UNKNOWN, [&] {
    if (!annot) return FPDF_ANNOT_UNKNOWN;
    QPDFObjectHandle subtype = annot->dict.getKey("/Subtype");
    if (!subtype.isName()) return FPDF_ANNOT_UNKNOWN;
    const std::string name = subtype.getName();
    if (name == "/Link") return FPDF_ANNOT_LINK;
    if (name == "/Popup") return FPDF_ANNOT_POPUP;
    if (name == "/Widget") return FPDF_ANNOT_WIDGET;
    return FPDF_ANNOT_OTHER;
  });
}

QPDFIUM_EXPORT int FPDFAnnot_GetFlags(FPDF_ANNOTATION annot) {
  return qpdfium::guarded(0, [&] {
    if (!annot) return 0;
    QPDFObjectHandle flags = annot->dict.getKey("/F");
    // The whole /F value is returned unmasked, so callers test single bits: 34 is
    // FPDF_ANNOT_FLAG_HIDDEN (2) plus FPDF_ANNOT_FLAG_NOVIEW (32).
    return flags.isInteger() ? flags.getIntValueAsInt() : 0;
  });
}

QPDFIUM_EXPORT FPDF_BOOL FPDFAnnot_GetRect(FPDF_ANNOTATION annot, FS_RECTF* rect) {
  return qpdfium::guarded(0, [&] {
    if (!annot || !rect || !annot->page || qpdfium::fault("FPDFAnnot_GetRect")) return 0;
    QPDFObjectHandle r = annot->dict.getKey("/Rect");
    if (!r.isRectangle()) return 0;
    const auto box = r.getArrayAsRectangle();
    // /Rect may name any two opposite corners, so they are sorted first: [200 700 100 650] becomes
    // left 100, bottom 650, right 200, top 700.
    const qpdfium::Rect user{std::min(box.llx, box.urx), std::min(box.lly, box.ury), std::max(box.llx, box.urx),
                             std::max(box.lly, box.ury)};
    if (!std::isfinite(user.left) || !std::isfinite(user.bottom) || !std::isfinite(user.right) ||
        !std::isfinite(user.top)) {
      return 0;
    }
    // /Rect is in the page's user space. The crop box offset and rotation are applied here so that
    // the result lines up with character boxes.
    const qpdfium::Rect shown = qpdfium::page_geometry(annot->page->object).to_page_space(user);
    rect->left = static_cast<float>(shown.left);
    rect->bottom = static_cast<float>(shown.bottom);
    rect->right = static_cast<float>(shown.right);
    rect->top = static_cast<float>(shown.top);
    return 1;
  });
}

QPDFIUM_EXPORT unsigned long FPDFAnnot_GetStringValue(FPDF_ANNOTATION annot, FPDF_BYTESTRING key,
                                                      unsigned short* buffer, unsigned long buflen) {
  return qpdfium::guarded(0ul, [&]() -> unsigned long {
    if (!annot || !key) return 0;
    QPDFObjectHandle value = annot->dict.getKey("/" + std::string(key));
    if (!value.isString()) return 0;
    return put_utf16le(value.getUTF8Value(), buffer, buflen);
  });
}

QPDFIUM_EXPORT unsigned long FPDFAnnot_GetFormFieldValue(FPDF_FORMHANDLE form, FPDF_ANNOTATION annot,
                                                         unsigned short* buffer, unsigned long buflen) {
  return qpdfium::guarded(0ul, [&]() -> unsigned long {
    if (!form || !annot) return 0;
    QPDFObjectHandle subtype = annot->dict.getKey("/Subtype");
    // Only widgets have a field value; other annotations give 0 even if they hold a /V entry.
    if (!subtype.isNameAndEquals("/Widget")) return 0;
    QPDFObjectHandle value = QPDFFormFieldObjectHelper(annot->dict).getInheritableFieldValue("/V");
    // A value that is not a string, such as the name a checkbox stores for its state, also gives
    // 0.
    if (!value.isString()) return 0;
    return put_utf16le(value.getUTF8Value(), buffer, buflen);
  });
}

}  // extern "C"
