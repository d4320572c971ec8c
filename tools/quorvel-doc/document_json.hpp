// The JSON form of OCR records shared by the subcommands: pages with their
// words and boxes (`extract`, `ingest`) and a whole extracted document.
#pragma once

#include <quorvel/base/json.hpp>
#include <quorvel/ocr/records.hpp>

#include <span>

namespace quorvel::tools::doc {

// [{"page","widthPt","heightPt","mode","text","words":[{"text","confidence","box"}]}]
Json pages_json(std::span<const ocr::OcrPage> pages);
// {"pages","combinedText","pageCount","ocrUsed"}
Json document_json(const ocr::OcrDocument& doc);

}  // namespace quorvel::tools::doc
