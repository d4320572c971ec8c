// Placeholder: every call fails until the Poppler/qpdf implementation lands.
#include <quorvel/pdfium_abi.h>

extern "C" {
// Exports the C entry points with empty bodies, so a program can link against them but gets
// nothing back. Each non-void body returns a value-initialised result: a null handle or pointer,
// zero or false. The parameters are unnamed because no argument is read, and no state is kept
// between calls, so call order makes no difference here. The text functions carry the same C names
// as those in text_page.cpp, so one library can hold only one of the two definitions.
QPDFIUM_EXPORT void FPDF_InitLibrary() { }
QPDFIUM_EXPORT void FPDF_DestroyLibrary() { }
// Zero comes back even right after a load returned null, so the code says nothing about why the
// load failed.
QPDFIUM_EXPORT unsigned long FPDF_GetLastError() { return {}; }
// The result is a null document whatever the bytes hold; they are neither read nor kept, so the
// caller may release them at once.
QPDFIUM_EXPORT FPDF_DOCUMENT FPDF_LoadMemDocument64(const void*, size_t, FPDF_BYTESTRING) { return {}; }
QPDFIUM_EXPORT void FPDF_CloseDocument(FPDF_DOCUMENT) { }
QPDFIUM_EXPORT int FPDF_GetPageCount(FPDF_DOCUMENT) { return {}; }
QPDFIUM_EXPORT int FPDF_GetFormType(FPDF_DOCUMENT) { return {}; }
QPDFIUM_EXPORT FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT, int) { return {}; }
QPDFIUM_EXPORT void FPDF_ClosePage(FPDF_PAGE) { }
QPDFIUM_EXPORT float FPDF_GetPageWidthF(FPDF_PAGE) { return {}; }
QPDFIUM_EXPORT float FPDF_GetPageHeightF(FPDF_PAGE) { return {}; }
QPDFIUM_EXPORT FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE) { return {}; }
QPDFIUM_EXPORT void FPDFText_ClosePage(FPDF_TEXTPAGE) { }
// Zero rather than the -1 that text_page.cpp gives for a null text page, so a loop over the
// characters simply does not run.
QPDFIUM_EXPORT int FPDFText_CountChars(FPDF_TEXTPAGE) { return {}; }
QPDFIUM_EXPORT unsigned int FPDFText_GetUnicode(FPDF_TEXTPAGE, int) { return {}; }
// The rectangle is left unwritten, so its contents mean nothing unless the result is true.
QPDFIUM_EXPORT FPDF_BOOL FPDFText_GetLooseCharBox(FPDF_TEXTPAGE, int, FS_RECTF*) { return {}; }
QPDFIUM_EXPORT FPDF_BOOL FPDFText_GetCharBox(FPDF_TEXTPAGE, int, double*, double*, double*, double*) { return {}; }
QPDFIUM_EXPORT int FPDFText_GetBoundedText(FPDF_TEXTPAGE, double, double, double, double, unsigned short*, int) { return {}; }
QPDFIUM_EXPORT FPDF_SCHHANDLE FPDFText_FindStart(FPDF_TEXTPAGE, FPDF_WIDESTRING, unsigned long, int) { return {}; }
// False on the first call, so a loop that runs while matches are found ends at once.
QPDFIUM_EXPORT FPDF_BOOL FPDFText_FindNext(FPDF_SCHHANDLE) { return {}; }
QPDFIUM_EXPORT int FPDFText_GetSchResultIndex(FPDF_SCHHANDLE) { return {}; }
QPDFIUM_EXPORT int FPDFText_GetSchCount(FPDF_SCHHANDLE) { return {}; }
QPDFIUM_EXPORT void FPDFText_FindClose(FPDF_SCHHANDLE) { }
QPDFIUM_EXPORT int FPDFText_CountRects(FPDF_TEXTPAGE, int, int) { return {}; }
QPDFIUM_EXPORT FPDF_BOOL FPDFText_GetRect(FPDF_TEXTPAGE, int, double*, double*, double*, double*) { return {}; }
QPDFIUM_EXPORT int FPDFPage_CountObjects(FPDF_PAGE) { return {}; }
QPDFIUM_EXPORT FPDF_PAGEOBJECT FPDFPage_GetObject(FPDF_PAGE, int) { return {}; }
QPDFIUM_EXPORT int FPDFPageObj_GetType(FPDF_PAGEOBJECT) { return {}; }
QPDFIUM_EXPORT int FPDFFormObj_CountObjects(FPDF_PAGEOBJECT) { return {}; }
QPDFIUM_EXPORT FPDF_PAGEOBJECT FPDFFormObj_GetObject(FPDF_PAGEOBJECT, unsigned long) { return {}; }
QPDFIUM_EXPORT int FPDFPage_GetAnnotCount(FPDF_PAGE) { return {}; }
QPDFIUM_EXPORT FPDF_ANNOTATION FPDFPage_GetAnnot(FPDF_PAGE, int) { return {}; }
QPDFIUM_EXPORT void FPDFPage_CloseAnnot(FPDF_ANNOTATION) { }
QPDFIUM_EXPORT FPDF_BOOL FPDFAnnot_HasKey(FPDF_ANNOTATION, FPDF_BYTESTRING) { return {}; }
// Null even when the caller supplies its own pixel buffer, which stays untouched.
QPDFIUM_EXPORT FPDF_BITMAP FPDFBitmap_CreateEx(int, int, int, void*, int) { return {}; }
QPDFIUM_EXPORT FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP, int, int, int, int, FPDF_DWORD) { return {}; }
QPDFIUM_EXPORT void* FPDFBitmap_GetBuffer(FPDF_BITMAP) { return {}; }
QPDFIUM_EXPORT int FPDFBitmap_GetWidth(FPDF_BITMAP) { return {}; }
QPDFIUM_EXPORT int FPDFBitmap_GetHeight(FPDF_BITMAP) { return {}; }
QPDFIUM_EXPORT int FPDFBitmap_GetStride(FPDF_BITMAP) { return {}; }
QPDFIUM_EXPORT void FPDFBitmap_Destroy(FPDF_BITMAP) { }
QPDFIUM_EXPORT void FPDF_RenderPageBitmap(FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int) { }
QPDFIUM_EXPORT FPDF_FORMHANDLE FPDFDOC_InitFormFillEnvironment(FPDF_DOCUMENT, FPDF_FORMFILLINFO*) { return {}; }
QPDFIUM_EXPORT void FPDFDOC_ExitFormFillEnvironment(FPDF_FORMHANDLE) { }
QPDFIUM_EXPORT void FORM_OnAfterLoadPage(FPDF_PAGE, FPDF_FORMHANDLE) { }
QPDFIUM_EXPORT void FORM_OnBeforeClosePage(FPDF_PAGE, FPDF_FORMHANDLE) { }
QPDFIUM_EXPORT void FPDF_FFLDraw(FPDF_FORMHANDLE, FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int) { }
QPDFIUM_EXPORT FPDF_BOOL FPDF_PageToDevice(FPDF_PAGE, int, int, int, int, int, double, double, int*, int*) { return {}; }
}
