// Documents: Poppler reads text and draws pages, qpdf reads the object
// structure (page objects, annotations, the form). Both work on the
// caller's bytes in place; a document both cannot read is refused.
#include "shim.hpp"

#include "page_budget.hpp"

#include <poppler.h>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <string>

// Opens one PDF from memory twice, with Poppler first and qpdf second, and returns a handle that
// owns both results. Loading checks the page count before it builds the page list that later calls
// index. The input buffer is not copied, so the caller must keep it alive and unchanged until the
// document is closed. The form-fill calls only create and delete a small handle and draw nothing.
qpdfium_document::~qpdfium_document() {
  if (poppler) g_object_unref(poppler);
  if (bytes) g_bytes_unref(bytes);
}

namespace {

// The logger is replaced before parsing, since processMemoryFile may already report damage it
// repairs. Errors still arrive as exceptions, which the caller turns into a format error.
std::unique_ptr<QPDF> open_structure(const void* data, size_t size) {
  auto qpdf = std::make_unique<QPDF>();
  auto logger = QPDFLogger::create();
  logger->setInfo(logger->discard());
  logger->setWarn(logger->discard());
  logger->setError(logger->discard());
  qpdf->setLogger(logger);
  qpdf->setSuppressWarnings(true);
  qpdf->processMemoryFile("document", static_cast<const char*>(data), size, nullptr);
  return qpdf;
}

}  // namespace

extern "C" {

QPDFIUM_EXPORT FPDF_DOCUMENT FPDF_LoadMemDocument64(const void* data_buf, size_t size, FPDF_BYTESTRING password) {
  return qpdfium::guarded<FPDF_DOCUMENT>(nullptr, [&]() -> FPDF_DOCUMENT {
    qpdfium::set_last_error(FPDF_ERR_SUCCESS);
    if (qpdfium::fault("FPDF_LoadMemDocument64") || !data_buf || size == 0) {
      qpdfium::set_last_error(FPDF_ERR_FORMAT);
      return nullptr;
    }
    // Held by unique_ptr until the final release, so each early return below also frees what was
    // opened so far.
    auto doc = std::make_unique<qpdfium_document>();
    doc->bytes = g_bytes_new_static(data_buf, size);
    GError* error = nullptr;
    doc->poppler = poppler_document_new_from_bytes(doc->bytes, password, &error);
    if (!doc->poppler) {
      // Only Poppler's own encryption error asks for a password; other failures, including one
      // without a GError, count as a bad format.
      const bool encrypted = error && error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED;
      if (error) g_error_free(error);
      qpdfium::set_last_error(encrypted ? FPDF_ERR_PASSWORD : FPDF_ERR_FORMAT);
      return nullptr;
    }
    try {
      doc->qpdf = open_structure(data_buf, size);
      using quorvel::pdfbudget::kMaxPages;
      // Must come before getAllPages, which would build the full list for a tree that names the
      // same nodes many times. With a limit of 2000, a count of 2001 is refused and 2000 passes.
      if (quorvel::pdfbudget::count_pages_up_to(*doc->qpdf, kMaxPages) > kMaxPages) {
        qpdfium::set_limit_error("document has too many pages (more than " + std::to_string(kMaxPages) + ")");
        return nullptr;
      }
      doc->pages.clear();
      for (auto& page : QPDFPageDocumentHelper(*doc->qpdf).getAllPages()) doc->pages.push_back(page.getObjectHandle());
    } catch (...) {
      qpdfium::set_last_error(FPDF_ERR_FORMAT);
      return nullptr;
    }
    return doc.release();
  });
}

QPDFIUM_EXPORT void FPDF_CloseDocument(FPDF_DOCUMENT document) {
  qpdfium::guarded_void([&] { delete document; });
}

QPDFIUM_EXPORT int FPDF_GetPageCount(FPDF_DOCUMENT document) {
  return qpdfium::guarded(0, [&] {
    if (!document) return 0;
    const int poppler_pages = poppler_document_get_n_pages(document->poppler);
    // The two libraries may count the pages of a damaged file differently. The smaller number
    // keeps each reported index valid in both: 10 from Poppler and 8 from qpdf gives 8.
    return std::min(poppler_pages, static_cast<int>(document->pages.size()));
  });
}

QPDFIUM_EXPORT int FPDF_GetFormType(FPDF_DOCUMENT document) {
  return qpdfium::guarded(FORMTYPE_NONE, [&] {
    if (!document) return FORMTYPE_NONE;
    return QPDFAcroFormDocumentHelper(*document->qpdf).hasAcroForm() ? FORMTYPE_ACRO_FORM : FORMTYPE_NONE;
  });
}

// Widgets are drawn by the page rendering itself; the environment only
// keeps the calling sequence of a form-filling program.
QPDFIUM_EXPORT FPDF_FORMHANDLE FPDFDOC_InitFormFillEnvironment(FPDF_DOCUMENT document, FPDF_FORMFILLINFO*) {
  return qpdfium::guarded<FPDF_FORMHANDLE>(nullptr, [&]() -> FPDF_FORMHANDLE {
    if (!document) return nullptr;
    return new qpdfium_form{document};
  });
}

QPDFIUM_EXPORT void FPDFDOC_ExitFormFillEnvironment(FPDF_FORMHANDLE form) { delete form; }
QPDFIUM_EXPORT void FORM_OnAfterLoadPage(FPDF_PAGE, FPDF_FORMHANDLE) {}
QPDFIUM_EXPORT void FORM_OnBeforeClosePage(FPDF_PAGE, FPDF_FORMHANDLE) {}
QPDFIUM_EXPORT void FPDF_FFLDraw(FPDF_FORMHANDLE, FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int) {}

}  // extern "C"
