// Reading the sidecar's standard output into the shared records.
#pragma once

#include "quorvel/ocr/error.hpp"
#include "quorvel/ocr/records.hpp"

#include <expected>
#include <string_view>
#include <vector>

namespace quorvel::ocr::detail {

// The document JSON: strict (duplicate members, missing required members and
// wrong JSON types are errors); boxes flipped to a top-left origin and clamped.
std::expected<OcrDocument, OcrError> read_document_output(std::string_view output);

// The language JSON: an array of identifier strings such as "fr-FR".
std::expected<std::vector<std::string>, OcrError> read_language_output(std::string_view output);

// The four offered languages, each available when an identifier starts with its code.
std::vector<OcrLanguageStatus> language_statuses(const std::vector<std::string>& identifiers);

}  // namespace quorvel::ocr::detail
