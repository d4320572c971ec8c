// JSON helpers over nlohmann::ordered_json. Include only where JSON is read
// or written: the header is heavy.
//
// - Key order is part of our contracts, so every document is an ordered_json.
// - Confidences are 32-bit floats; `confidence_json` prints them in the
//   shortest form that reads back as the same float (0.95, 1.0) and turns a
//   value that is not finite into null.
// - `parse_json_strict` rejects duplicate object keys (nlohmann would keep
//   the last one silently) and trailing content.
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

using Json = nlohmann::ordered_json;

Json confidence_json(float value);

// The error text names the position, never the document's content.
std::expected<Json, std::string> parse_json_strict(std::string_view text);

// The text with each lone UTF-16 surrogate escape ("\ud800" without its
// low half, or a low half alone) replaced by "\uFFFD", which the JSON
// library, refusing such escapes, reads; nothing when there is none. The
// length stays the same, so error positions still point into `text`.
// JSON.stringify writes such escapes for a JavaScript string cut inside a
// pair; where that string is the user's text it is read, not refused.
std::optional<std::string> mend_lone_surrogates(std::string_view text);

// Compact form, valid UTF-8 kept as is. Never throws: a string that is not
// valid UTF-8 (an AI answer may hold any bytes) has each invalid sequence
// written as U+FFFD, so the output is always valid JSON.
std::string dump_json(const Json& value);

}  // namespace quorvel
