/*
 * Turns language records into JSON objects with the keys code, displayName and available; the list
 * form keeps the input order, and an empty span gives [], not null.
 */
#include "quorvel/ocr/language_json.hpp"

namespace quorvel::ocr {

Json language_status_json(const OcrLanguageStatus& status) {
  Json j = Json::object();
  j["code"] = status.code;
  j["displayName"] = status.display_name;
  j["available"] = status.available;
  return j;
}

Json language_statuses_json(std::span<const OcrLanguageStatus> statuses) {
  Json list = Json::array();
  for (const auto& s : statuses) list.push_back(language_status_json(s));
  return list;
}

}  // namespace quorvel::ocr
