// Annotations of a page, from its /Annots array (qpdf).
#include "shim.hpp"

#include <string>

extern "C" {

QPDFIUM_EXPORT int FPDFPage_GetAnnotCount(FPDF_PAGE page) {
  return qpdfium::guarded(0, [&] {
    if (!page) return 0;
    QPDFObjectHandle annots = page->object.getKey("/Annots");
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
    return new qpdfium_annotation{dict};
  });
}

QPDFIUM_EXPORT void FPDFPage_CloseAnnot(FPDF_ANNOTATION annot) { delete annot; }

QPDFIUM_EXPORT FPDF_BOOL FPDFAnnot_HasKey(FPDF_ANNOTATION annot, FPDF_BYTESTRING key) {
  return qpdfium::guarded(0, [&] {
    if (!annot || !key) return 0;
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

}  // extern "C"
