// JSON form of the language statuses sent to the web interface:
// [{"code":"en","displayName":"English","available":true}, ...]
// Heavy header (JSON): include it only where the list is written.
#pragma once

#include "quorvel/base/json.hpp"
#include "quorvel/ocr/records.hpp"

#include <span>

namespace quorvel::ocr {

Json language_status_json(const OcrLanguageStatus& status);
Json language_statuses_json(std::span<const OcrLanguageStatus> statuses);

}  // namespace quorvel::ocr
