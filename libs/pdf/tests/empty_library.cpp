// A shared library that is not PDFium: it loads, but binds nothing.
extern "C" int quorvel_not_pdfium() { return 0; }
