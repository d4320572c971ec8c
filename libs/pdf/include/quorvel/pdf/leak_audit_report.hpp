// The result of the leak audit: which checks ran and what each found.
// `passed` is true exactly when `findings` is empty. Its JSON form (see
// leak_audit_json.hpp) reaches the web interface inside the export response.
#pragma once

#include <string>
#include <vector>

namespace quorvel::pdf {

struct LeakFinding {
  std::string source;  // where: "qpdf:/Info/Title", "pdfium:page_2", "ocr:page_1", ...
  std::string detail;  // what was found

  friend bool operator==(const LeakFinding&, const LeakFinding&) = default;
};

struct LeakAuditReport {
  bool passed = false;
  std::vector<std::string> checked_items;
  std::vector<LeakFinding> findings;  // in the order found

  friend bool operator==(const LeakAuditReport&, const LeakAuditReport&) = default;
};

// The six checks, in the order the audit runs them.
inline constexpr const char* kLeakAuditCheckedItems[] = {
    "PDF /Info metadata dictionary",
    "XMP /Metadata XML streams",
    "Page /Annots annotations",
    "Decompressed page content streams & /ActualText",
    "PDFium rendered text layer extraction",
    "OCR verification of final rendered pages",
};

}  // namespace quorvel::pdf
