/* The C interface of libpdfium.so: the PDFium entry points the PDF code
 * calls, declared here once. shims/pdfium implements them (over Poppler,
 * Cairo and qpdf); libs/pdf binds them at run time with dlsym and uses these
 * declarations only for the function types, never for linking.
 *
 * Coordinates ("page space") are points with the origin at the bottom-left
 * corner of the page as displayed: relative to the crop box, after the page's
 * /Rotate. FPDF_GetPageWidthF/HeightF, the character boxes, the search
 * rectangles, FPDF_PageToDevice and rendering all use this one space, so a
 * character box mapped to device pixels lands on the glyph's pixels.
 *
 * Every call is safe on hostile input: failures come back as NULL / 0 /
 * false, nothing is printed, and no C++ exception leaves the library. */
#ifndef QUORVEL_PDFIUM_ABI_H
#define QUORVEL_PDFIUM_ABI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QPDFIUM_EXPORT __attribute__((visibility("default")))
#else
#define QPDFIUM_EXPORT
#endif

typedef struct qpdfium_document* FPDF_DOCUMENT;
typedef struct qpdfium_page* FPDF_PAGE;
typedef struct qpdfium_textpage* FPDF_TEXTPAGE;
typedef struct qpdfium_search* FPDF_SCHHANDLE;
typedef struct qpdfium_bitmap* FPDF_BITMAP;
typedef struct qpdfium_pageobject* FPDF_PAGEOBJECT;
typedef struct qpdfium_annotation* FPDF_ANNOTATION;
typedef struct qpdfium_form* FPDF_FORMHANDLE;
typedef struct qpdfium_pathsegment* FPDF_PATHSEGMENT;

typedef int FPDF_BOOL;
typedef unsigned int FPDF_DWORD;
typedef const char* FPDF_BYTESTRING;
/* UTF-16LE code units, terminated by a 0 unit. */
typedef const unsigned short* FPDF_WIDESTRING;

typedef struct FS_RECTF_ {
  float left;
  float top;
  float right;
  float bottom;
} FS_RECTF;

/* Only `version` is read; the callbacks of a full form-fill environment are
 * not needed to draw fields. */
typedef struct FPDF_FORMFILLINFO_ {
  int version;
  void* reserved[32];
} FPDF_FORMFILLINFO;

/* FPDF_GetLastError */
#define FPDF_ERR_SUCCESS 0
#define FPDF_ERR_UNKNOWN 1
#define FPDF_ERR_FILE 2
#define FPDF_ERR_FORMAT 3
#define FPDF_ERR_PASSWORD 4
#define FPDF_ERR_SECURITY 5
#define FPDF_ERR_PAGE 6
/* The stand-in's own: the document or page is past one of its processing
 * limits (page count, image size, drawing work a page asks for);
 * QPDFIUM_GetLastErrorText says which. */
#define QPDFIUM_ERR_LIMIT 100

/* FPDFPageObj_GetType */
#define FPDF_PAGEOBJ_UNKNOWN 0
#define FPDF_PAGEOBJ_TEXT 1
#define FPDF_PAGEOBJ_PATH 2
#define FPDF_PAGEOBJ_IMAGE 3
#define FPDF_PAGEOBJ_SHADING 4
#define FPDF_PAGEOBJ_FORM 5

/* FPDFPathSegment_GetType */
#define FPDF_SEGMENT_UNKNOWN -1
#define FPDF_SEGMENT_LINETO 0
#define FPDF_SEGMENT_BEZIERTO 1
#define FPDF_SEGMENT_MOVETO 2

/* FPDFPath_GetDrawMode fill modes */
#define FPDF_FILLMODE_NONE 0
#define FPDF_FILLMODE_ALTERNATE 1
#define FPDF_FILLMODE_WINDING 2

/* FPDFAnnot_GetSubtype (the kinds callers tell apart) */
#define FPDF_ANNOT_UNKNOWN 0
#define FPDF_ANNOT_LINK 2
#define FPDF_ANNOT_POPUP 16
#define FPDF_ANNOT_WIDGET 20
#define FPDF_ANNOT_OTHER 1000 /* any other subtype */

/* FPDFAnnot_GetFlags: the annotation flags (/F) that keep it off the page */
#define FPDF_ANNOT_FLAG_INVISIBLE 1
#define FPDF_ANNOT_FLAG_HIDDEN 2
#define FPDF_ANNOT_FLAG_NOVIEW 32

/* FPDFBitmap_CreateEx formats: 4 bytes a pixel, B, G, R, A in memory. */
#define FPDFBitmap_BGRA 4

/* FPDF_RenderPageBitmap / FPDF_FFLDraw flags */
#define FPDF_ANNOT 0x01
#define FPDF_REVERSE_BYTE_ORDER 0x10 /* R, G, B, A in memory instead */

/* FPDF_GetFormType */
#define FORMTYPE_NONE 0
#define FORMTYPE_ACRO_FORM 1

QPDFIUM_EXPORT void FPDF_InitLibrary(void);
QPDFIUM_EXPORT void FPDF_DestroyLibrary(void);
QPDFIUM_EXPORT unsigned long FPDF_GetLastError(void);
/* The stand-in's own: after QPDFIUM_ERR_LIMIT, the limit in one line of
 * UTF-8 (no document content), 0-terminated. Returns the bytes it takes with
 * the terminator; writes it only when `buflen` is that large. */
QPDFIUM_EXPORT unsigned long QPDFIUM_GetLastErrorText(char* buffer, unsigned long buflen);

/* The caller's bytes are not copied: they must outlive the document. A
 * document of more than 2000 pages is refused (QPDFIUM_ERR_LIMIT). */
QPDFIUM_EXPORT FPDF_DOCUMENT FPDF_LoadMemDocument64(const void* data_buf, size_t size, FPDF_BYTESTRING password);
QPDFIUM_EXPORT void FPDF_CloseDocument(FPDF_DOCUMENT document);
QPDFIUM_EXPORT int FPDF_GetPageCount(FPDF_DOCUMENT document);
QPDFIUM_EXPORT int FPDF_GetFormType(FPDF_DOCUMENT document);

/* A page past the drawing-work limits (an image too large to decode, forms
 * drawn too many times, too much content) is refused with QPDFIUM_ERR_LIMIT
 * before anything decodes it. */
QPDFIUM_EXPORT FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index);
QPDFIUM_EXPORT void FPDF_ClosePage(FPDF_PAGE page);
QPDFIUM_EXPORT float FPDF_GetPageWidthF(FPDF_PAGE page);
QPDFIUM_EXPORT float FPDF_GetPageHeightF(FPDF_PAGE page);

QPDFIUM_EXPORT FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page);
QPDFIUM_EXPORT void FPDFText_ClosePage(FPDF_TEXTPAGE text_page);
QPDFIUM_EXPORT int FPDFText_CountChars(FPDF_TEXTPAGE text_page);
QPDFIUM_EXPORT unsigned int FPDFText_GetUnicode(FPDF_TEXTPAGE text_page, int index);
QPDFIUM_EXPORT FPDF_BOOL FPDFText_GetLooseCharBox(FPDF_TEXTPAGE text_page, int index, FS_RECTF* rect);
QPDFIUM_EXPORT FPDF_BOOL FPDFText_GetCharBox(FPDF_TEXTPAGE text_page, int index, double* left, double* right,
                                             double* bottom, double* top);
/* The name of the character's font (0-terminated, UTF-8) written to
 * `buffer` when `buflen` is large enough; returns the bytes it takes, 0
 * when the character's font is not known. `flags` (may be NULL) gets 0. */
QPDFIUM_EXPORT unsigned long FPDFText_GetFontInfo(FPDF_TEXTPAGE text_page, int index, void* buffer,
                                                  unsigned long buflen, int* flags);
/* UTF-16 units of the characters whose boxes meet the rectangle, written to
 * `buffer` (up to `buflen` units); returns the number of units, or the number
 * needed when `buffer` is NULL. No terminator is written. */
QPDFIUM_EXPORT int FPDFText_GetBoundedText(FPDF_TEXTPAGE text_page, double left, double top, double right,
                                           double bottom, unsigned short* buffer, int buflen);

/* Case-insensitive search over the text page's characters; `flags` 0 (the
 * only value supported). Results come one by one through FindNext. */
QPDFIUM_EXPORT FPDF_SCHHANDLE FPDFText_FindStart(FPDF_TEXTPAGE text_page, FPDF_WIDESTRING findwhat,
                                                 unsigned long flags, int start_index);
QPDFIUM_EXPORT FPDF_BOOL FPDFText_FindNext(FPDF_SCHHANDLE handle);
QPDFIUM_EXPORT int FPDFText_GetSchResultIndex(FPDF_SCHHANDLE handle);
QPDFIUM_EXPORT int FPDFText_GetSchCount(FPDF_SCHHANDLE handle);
QPDFIUM_EXPORT void FPDFText_FindClose(FPDF_SCHHANDLE handle);
/* Rectangles (one per line run) covering characters start..start+count-1;
 * FPDFText_GetRect reads them from the last CountRects call. */
QPDFIUM_EXPORT int FPDFText_CountRects(FPDF_TEXTPAGE text_page, int start_index, int count);
QPDFIUM_EXPORT FPDF_BOOL FPDFText_GetRect(FPDF_TEXTPAGE text_page, int rect_index, double* left, double* top,
                                          double* right, double* bottom);

/* Page objects of the content stream: text, path, image (inline or XObject)
 * and form XObject objects. A form's own objects are read when first asked
 * for. Object handles belong to their page. */
QPDFIUM_EXPORT int FPDFPage_CountObjects(FPDF_PAGE page);
QPDFIUM_EXPORT FPDF_PAGEOBJECT FPDFPage_GetObject(FPDF_PAGE page, int index);
QPDFIUM_EXPORT int FPDFPageObj_GetType(FPDF_PAGEOBJECT page_object);
QPDFIUM_EXPORT int FPDFFormObj_CountObjects(FPDF_PAGEOBJECT form_object);
QPDFIUM_EXPORT FPDF_PAGEOBJECT FPDFFormObj_GetObject(FPDF_PAGEOBJECT form_object, unsigned long index);

/* A path object's segments (a rectangle is a move and three lines; closing
 * adds none) and how it is painted. */
QPDFIUM_EXPORT int FPDFPath_CountSegments(FPDF_PAGEOBJECT path);
QPDFIUM_EXPORT FPDF_PATHSEGMENT FPDFPath_GetPathSegment(FPDF_PAGEOBJECT path, int index);
QPDFIUM_EXPORT int FPDFPathSegment_GetType(FPDF_PATHSEGMENT segment);
QPDFIUM_EXPORT FPDF_BOOL FPDFPath_GetDrawMode(FPDF_PAGEOBJECT path, int* fillmode, FPDF_BOOL* stroke);

/* Annotations of the page (/Annots). */
QPDFIUM_EXPORT int FPDFPage_GetAnnotCount(FPDF_PAGE page);
QPDFIUM_EXPORT FPDF_ANNOTATION FPDFPage_GetAnnot(FPDF_PAGE page, int index);
QPDFIUM_EXPORT void FPDFPage_CloseAnnot(FPDF_ANNOTATION annot);
QPDFIUM_EXPORT FPDF_BOOL FPDFAnnot_HasKey(FPDF_ANNOTATION annot, FPDF_BYTESTRING key);
QPDFIUM_EXPORT int FPDFAnnot_GetSubtype(FPDF_ANNOTATION annot);
QPDFIUM_EXPORT int FPDFAnnot_GetFlags(FPDF_ANNOTATION annot);
/* The annotation's /Rect in page space (displayed, like every box here). */
QPDFIUM_EXPORT FPDF_BOOL FPDFAnnot_GetRect(FPDF_ANNOTATION annot, FS_RECTF* rect);
/* A text entry of the annotation (such as "Contents") as UTF-16LE with a 0
 * terminator. Returns the bytes the whole value takes, terminator included;
 * writes it only when `buflen` is that large. 0 when the entry is not a
 * string. */
QPDFIUM_EXPORT unsigned long FPDFAnnot_GetStringValue(FPDF_ANNOTATION annot, FPDF_BYTESTRING key,
                                                      unsigned short* buffer, unsigned long buflen);
/* A widget's field value (/V, inherited from its parent fields) when it is
 * text, in the form of FPDFAnnot_GetStringValue. */
QPDFIUM_EXPORT unsigned long FPDFAnnot_GetFormFieldValue(FPDF_FORMHANDLE form, FPDF_ANNOTATION annot,
                                                         unsigned short* buffer, unsigned long buflen);
/* The text the annotation's normal appearance (/AP /N, the state /AS picks)
 * draws, as a text page whose characters have boxes in the page's space:
 * the page's text layer leaves annotations out. NULL when there is no
 * appearance to read. Close it with FPDFText_ClosePage before the page.
 * PDFium itself reaches the same characters by flattening the page
 * (FPDFPage_Flatten) and loading its text page again; the stand-in reads
 * each appearance on its own so that the page keeps its annotations. */
QPDFIUM_EXPORT FPDF_TEXTPAGE FPDFAnnot_LoadAppearanceTextPage(FPDF_PAGE page, FPDF_ANNOTATION annot);

/* Bitmaps: width × height, 4 bytes a pixel. With `first_scan` NULL the
 * library owns (and zeroes on destroy) the pixels; sizes beyond the pixel cap
 * give NULL. */
QPDFIUM_EXPORT FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void* first_scan, int stride);
QPDFIUM_EXPORT FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height,
                                             FPDF_DWORD color); /* 0xAARRGGBB */
QPDFIUM_EXPORT void* FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap);
QPDFIUM_EXPORT int FPDFBitmap_GetWidth(FPDF_BITMAP bitmap);
QPDFIUM_EXPORT int FPDFBitmap_GetHeight(FPDF_BITMAP bitmap);
QPDFIUM_EXPORT int FPDFBitmap_GetStride(FPDF_BITMAP bitmap);
QPDFIUM_EXPORT void FPDFBitmap_Destroy(FPDF_BITMAP bitmap);

/* Draws the page (its annotations and widgets included: the renderer always
 * draws them) over what the bitmap holds; `rotate` 0 only. */
QPDFIUM_EXPORT void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,
                                          int size_y, int rotate, int flags);

/* Form fields. Rendering already draws every widget's appearance, so
 * FPDF_FFLDraw adds nothing; the calls exist so that callers follow the one
 * PDFium sequence. */
QPDFIUM_EXPORT FPDF_FORMHANDLE FPDFDOC_InitFormFillEnvironment(FPDF_DOCUMENT document, FPDF_FORMFILLINFO* info);
QPDFIUM_EXPORT void FPDFDOC_ExitFormFillEnvironment(FPDF_FORMHANDLE form);
QPDFIUM_EXPORT void FORM_OnAfterLoadPage(FPDF_PAGE page, FPDF_FORMHANDLE form);
QPDFIUM_EXPORT void FORM_OnBeforeClosePage(FPDF_PAGE page, FPDF_FORMHANDLE form);
QPDFIUM_EXPORT void FPDF_FFLDraw(FPDF_FORMHANDLE form, FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y,
                                 int size_x, int size_y, int rotate, int flags);

/* Page space to device pixels (origin start_x, start_y; y downwards) for a
 * device of size_x × size_y; `rotate` 0 only. Rounded to whole pixels. */
QPDFIUM_EXPORT FPDF_BOOL FPDF_PageToDevice(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y,
                                           int rotate, double page_x, double page_y, int* device_x, int* device_y);

#ifdef __cplusplus
}
#endif

#endif /* QUORVEL_PDFIUM_ABI_H */
