// The text an annotation's appearance draws. Poppler's text layer leaves
// annotations out, so each appearance is placed, as a viewer would draw it,
// on an otherwise empty copy of its page (same media box, crop box and
// rotation) in a small document of its own, and Poppler reads that page:
// the characters come back with boxes in the original page's space.
#include "shim.hpp"

#include <poppler.h>
#include <qpdf/Constants.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstring>
#include <memory>
#include <string>

namespace {

// `object` of another document, made usable in `out`.
QPDFObjectHandle copy_into(QPDF& out, QPDFObjectHandle object, int depth = 0) {
  if (depth > 16) return QPDFObjectHandle::newNull();
  if (object.isIndirect()) return out.copyForeignObject(object);
  if (object.isDictionary()) {
    QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
    for (const std::string& key : object.getKeys()) copy.replaceKey(key, copy_into(out, object.getKey(key), depth + 1));
    return copy;
  }
  if (object.isArray()) {
    QPDFObjectHandle copy = QPDFObjectHandle::newArray();
    for (int i = 0; i < object.getArrayNItems(); ++i)
      copy.appendItem(copy_into(out, object.getArrayItem(i), depth + 1));
    return copy;
  }
  return QPDFObjectHandle::parse(object.unparse());
}

// A one-page document drawing `appearance` where `annotation` sits on `page`.
std::shared_ptr<Buffer> appearance_document(qpdfium_document& document, QPDFObjectHandle page,
                                            QPDFObjectHandle annotation) {
  QPDFAnnotationObjectHelper helper(annotation);
  QPDFObjectHandle appearance = helper.getAppearanceStream("/N");
  if (!appearance.isStream()) return nullptr;
  QPDFPageObjectHelper source(page);
  int rotate = 0;
  if (QPDFObjectHandle r = source.getAttribute("/Rotate", false); r.isInteger()) rotate = r.getIntValueAsInt();
  const std::string placement = helper.getPageContentForAppearance("/QAp", rotate, 0, an_hidden | an_no_view);
  if (placement.empty()) return nullptr;  // hidden, or an appearance that cannot be placed

  QPDF out;
  auto logger = QPDFLogger::create();
  logger->setInfo(logger->discard());
  logger->setWarn(logger->discard());
  logger->setError(logger->discard());
  out.setLogger(logger);
  out.setSuppressWarnings(true);
  out.emptyPDF();
  QPDFObjectHandle copied = out.copyForeignObject(appearance);
  // Appearances without resources of their own use the form's defaults.
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle acroform = document.qpdf->getRoot().getKey("/AcroForm");
  if (acroform.isDictionary()) {
    QPDFObjectHandle dr = acroform.getKey("/DR");
    if (dr.isDictionary()) {
      QPDFObjectHandle copied_dr = copy_into(out, dr);
      for (const std::string& key : copied_dr.getKeys()) resources.replaceKey(key, copied_dr.getKey(key));
    }
  }
  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  xobjects.replaceKey("/QAp", copied);
  resources.replaceKey("/XObject", xobjects);

  QPDFObjectHandle new_page = QPDFObjectHandle::newDictionary();
  new_page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  for (const char* key : {"/MediaBox", "/CropBox", "/Rotate"}) {
    QPDFObjectHandle value = source.getAttribute(key, false);
    if (!value.isNull()) new_page.replaceKey(key, QPDFObjectHandle::parse(value.unparseResolved()));
  }
  new_page.replaceKey("/Resources", resources);
  new_page.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, placement));
  QPDFPageDocumentHelper(out).addPage(out.makeIndirectObject(new_page), false);

  QPDFWriter writer(out);
  writer.setOutputMemory();
  writer.setDeterministicID(true);
  writer.write();
  return writer.getBufferSharedPointer();
}

}  // namespace

extern "C" {

QPDFIUM_EXPORT FPDF_TEXTPAGE FPDFAnnot_LoadAppearanceTextPage(FPDF_PAGE page, FPDF_ANNOTATION annot) {
  return qpdfium::guarded<FPDF_TEXTPAGE>(nullptr, [&]() -> FPDF_TEXTPAGE {
    if (!page || !annot || qpdfium::fault("FPDFAnnot_LoadAppearanceTextPage")) return nullptr;
    auto pdf = appearance_document(*page->document, page->object, annot->dict);
    if (!pdf) return nullptr;
    // The bytes hold what the field shows: Poppler reads them in place, and
    // they are zeroed once it is done.
    GBytes* bytes = g_bytes_new_static(pdf->getBuffer(), pdf->getSize());
    GError* error = nullptr;
    PopplerDocument* doc = poppler_document_new_from_bytes(bytes, nullptr, &error);
    qpdfium_textpage* text = nullptr;
    if (doc) {
      if (PopplerPage* drawn = poppler_document_get_page(doc, 0)) {
        text = qpdfium::read_text_page(page, drawn);
        if (text) qpdfium::read_fonts(*text, drawn);  // this Poppler page is gone afterwards
        g_object_unref(drawn);
      }
      g_object_unref(doc);
    } else if (error) {
      g_error_free(error);
    }
    g_bytes_unref(bytes);
    explicit_bzero(pdf->getBuffer(), pdf->getSize());
    return text;
  });
}

}  // extern "C"
