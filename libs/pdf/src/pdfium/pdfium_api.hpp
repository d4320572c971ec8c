// The table of PDFium entry points bound by the loader. One X-macro list
// drives both the table's members and the binding loop, so a new entry
// point is one line here.
#pragma once

#include <quorvel/pdfium_abi.h>

namespace quorvel::pdf {

// Names PDFium functions for run-time lookup and turns the names into a struct of typed function
// pointers. The list takes another macro as X and applies it to each name: here to declare a
// member, in the loader to look up the symbol and store it. The loader treats a missing symbol as
// a failed load, so a name added here becomes a requirement on the bundled library. Each name must
// be declared by the included ABI header and exported unmangled under exactly this spelling.
#define QUORVEL_PDFIUM_ENTRY_POINTS(X) \
  X(FPDF_InitLibrary)                  \
  X(FPDF_DestroyLibrary)               \
  X(FPDF_GetLastError)                 \
  X(QPDFIUM_GetLastErrorText)          \
  X(FPDF_LoadMemDocument64)            \
  X(FPDF_CloseDocument)                \
  X(FPDF_GetPageCount)                 \
  X(FPDF_GetFormType)                  \
  X(FPDF_LoadPage)                     \
  X(FPDF_ClosePage)                    \
  X(FPDF_GetPageWidthF)                \
  X(FPDF_GetPageHeightF)               \
  X(FPDFText_LoadPage)                 \
  X(FPDFText_ClosePage)                \
  X(FPDFText_CountChars)               \
  X(FPDFText_GetUnicode)               \
  X(FPDFText_GetLooseCharBox)          \
  X(FPDFText_GetCharBox)               \
  X(FPDFText_GetFontInfo)              \
  X(FPDFText_GetBoundedText)           \
  X(FPDFText_FindStart)                \
  X(FPDFText_FindNext)                 \
  X(FPDFText_GetSchResultIndex)        \
  X(FPDFText_GetSchCount)              \
  X(FPDFText_FindClose)                \
  X(FPDFText_CountRects)               \
  X(FPDFText_GetRect)                  \
  X(FPDFPage_CountObjects)             \
  X(FPDFPage_GetObject)                \
  X(FPDFPageObj_GetType)               \
  X(FPDFFormObj_CountObjects)          \
  X(FPDFFormObj_GetObject)             \
  X(FPDFPage_GetAnnotCount)            \
  X(FPDFPage_GetAnnot)                 \
  X(FPDFPage_CloseAnnot)               \
  X(FPDFAnnot_HasKey)                  \
  X(FPDFAnnot_GetSubtype)              \
  X(FPDFAnnot_GetFlags)                \
  X(FPDFAnnot_GetRect)                 \
  X(FPDFAnnot_GetStringValue)          \
  X(FPDFAnnot_GetFormFieldValue)       \
  X(FPDFAnnot_LoadAppearanceTextPage)  \
  X(FPDFPath_CountSegments)            \
  X(FPDFPath_GetPathSegment)           \
  X(FPDFPathSegment_GetType)           \
  X(FPDFPath_GetDrawMode)              \
  X(FPDFBitmap_CreateEx)               \
  X(FPDFBitmap_FillRect)               \
  X(FPDFBitmap_GetBuffer)              \
  X(FPDFBitmap_GetWidth)               \
  X(FPDFBitmap_GetHeight)              \
  X(FPDFBitmap_GetStride)              \
  X(FPDFBitmap_Destroy)                \
  X(FPDF_RenderPageBitmap)             \
  X(FPDFDOC_InitFormFillEnvironment)   \
  X(FPDFDOC_ExitFormFillEnvironment)   \
  X(FORM_OnAfterLoadPage)              \
  X(FORM_OnBeforeClosePage)            \
  X(FPDF_FFLDraw)                      \
  X(FPDF_PageToDevice)

// The pointers start as null and are callable only after binding, while the library they came from
// is still open. The table does not own that library; Pdfium::Loaded keeps the handle beside it.
struct PdfiumApi {
// For FPDF_LoadPage this gives "decltype(&::FPDF_LoadPage) FPDF_LoadPage = nullptr;". The leading
// :: picks the header's function, not the member being declared, so signatures follow the header.
#define QUORVEL_PDFIUM_MEMBER(name) decltype(&::name) name = nullptr;
  QUORVEL_PDFIUM_ENTRY_POINTS(QUORVEL_PDFIUM_MEMBER)
#undef QUORVEL_PDFIUM_MEMBER
};

}  // namespace quorvel::pdf
