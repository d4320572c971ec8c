/*
 * Turns an audit report into JSON with the verdict, the checked items and the findings in their
 * given order; no findings give an empty array.
 */
#include "quorvel/pdf/leak_audit_json.hpp"

namespace quorvel::pdf {

Json leak_audit_report_json(const LeakAuditReport& report) {
  Json findings = Json::array();
  for (const LeakFinding& f : report.findings) {
    Json item = Json::object();
    item["source"] = f.source;
    item["detail"] = f.detail;
    findings.push_back(std::move(item));
  }
  Json doc = Json::object();
  doc["passed"] = report.passed;
  doc["checkedItems"] = report.checked_items;
  doc["findings"] = std::move(findings);
  return doc;
}

}  // namespace quorvel::pdf
