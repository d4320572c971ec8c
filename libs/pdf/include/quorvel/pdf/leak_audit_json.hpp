// JSON form of a LeakAuditReport: {"passed", "checkedItems", "findings":
// [{"source", "detail"}]}, members in that order.
#pragma once

#include "quorvel/pdf/leak_audit_report.hpp"

#include <quorvel/base/json.hpp>

namespace quorvel::pdf {

Json leak_audit_report_json(const LeakAuditReport& report);

}  // namespace quorvel::pdf
