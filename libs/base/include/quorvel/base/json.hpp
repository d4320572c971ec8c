// JSON helpers over nlohmann::ordered_json. Include only where JSON is read
// or written: the header is heavy.
//
// - Key order is part of our contracts, so every document is an ordered_json.
// - Confidences are 32-bit floats; `confidence_json` prints them in the
//   shortest form that reads back as the same float (0.95, 1.0) and turns a
//   value that is not finite into null.
// - `parse_json_document` is the one strict reader: trailing content is an
//   error, and a key repeated in one object (which nlohmann would keep
//   silently, last one winning) is refused, recorded or let through as each
//   object's policy says. `parse_json_strict` is the common case: refused
//   everywhere.
// - `JsonPath` names where a value sits ("args.spans[3].start") and the
//   typed readers (`read_json_string`, …) report a wrong value with its path.
//
//   JsonReadOptions options;
//   options.max_depth = 128;
//   options.duplicates = [](const JsonPath& object) {
//     return object.empty() ? DuplicateKeys::Refuse : DuplicateKeys::Allow;
//   };
//   auto document = parse_json_document(text, options);
//   if (!document) return std::unexpected(document.error().message());
//
// Writing: see json_writer.hpp for output written straight to text.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

using Json = nlohmann::ordered_json;

Json confidence_json(float value);

// Where a value sits in a document: object keys and array indices from a
// root name (which may be empty). Printed as "args.spans[3].start".
class JsonPath {
 public:
  struct Segment {
    std::string key;                   // an object member, when `index` is empty
    std::optional<std::size_t> index;  // an array element

    friend bool operator==(const Segment&, const Segment&) = default;
  };

  JsonPath() = default;
  explicit JsonPath(std::string_view root) : root_(root) {}

  [[nodiscard]] JsonPath key(std::string_view name) const;
  [[nodiscard]] JsonPath index(std::size_t i) const;

  [[nodiscard]] bool empty() const noexcept { return segments_.empty(); }
  [[nodiscard]] const std::vector<Segment>& segments() const noexcept { return segments_; }
  [[nodiscard]] std::string str() const;

  friend bool operator==(const JsonPath&, const JsonPath&) = default;

 private:
  std::string root_;
  std::vector<Segment> segments_;
};

// What a key given twice in one object does.
enum class DuplicateKeys : std::uint8_t {
  Refuse,  // the document is refused
  Record,  // read (the last value wins) and listed in JsonDocument::duplicates
  Allow,   // read, the last value wins
};

struct JsonReadOptions {
  // Deeper nesting is refused before anything is built from it; 0 leaves
  // the depth to the library.
  int max_depth = 0;
  // A lone UTF-16 surrogate escape in a string reads as U+FFFD (see
  // mend_lone_surrogates); the mended copy of the text is wiped.
  bool mend_lone_surrogates = false;
  // Asked once per object as it opens, with the object's path; unset, every
  // object refuses duplicates.
  std::function<DuplicateKeys(const JsonPath& object)> duplicates;
};

struct JsonParseError {
  enum class Kind : std::uint8_t { Malformed, NumberOutOfRange, TooDeep, DuplicateKey };
  Kind kind = Kind::Malformed;
  std::size_t byte = 0;  // Malformed: where the reader stopped
  JsonPath path;         // DuplicateKey: the repeated key's path, the key last
  // A refused key or too deep a nesting met before the text turned out to
  // be malformed at this byte.
  std::optional<std::size_t> malformed_at;

  // "invalid JSON at byte 12", "invalid JSON: number out of range", "JSON
  // nested too deeply", "duplicate key in JSON object". Names a position,
  // never the document's content.
  [[nodiscard]] std::string message() const;
};

struct JsonDocument {
  Json value;
  std::vector<JsonPath> duplicates;  // the keys given twice under DuplicateKeys::Record
};

// A number too large for a double is its own error; after it, the first
// duplicate or depth fault in document order, then a malformed text.
std::expected<JsonDocument, JsonParseError> parse_json_document(std::string_view text,
                                                                const JsonReadOptions& options = {});

// Duplicates refused everywhere; a malformed text is named before a
// duplicate key. The error text names the position, never the content.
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

// ---- Typed readers -------------------------------------------------------

// How a value's type is named in an error. `Library`: the JSON library's
// names ("number", "array", "object"). `Described`: the value's own shape
// ("integer `5`", "floating point `1.5`", "boolean `true`", "sequence",
// "map"); a string's content is never quoted.
enum class JsonTypeWords : std::uint8_t { Library, Described };

std::string json_type_words(const Json& value, JsonTypeWords words);
// "invalid type: {type words}, expected {expected}"
std::string json_invalid_type(const Json& value, std::string_view expected, JsonTypeWords words);

struct JsonReadError {
  JsonPath path;            // where the value sits
  std::string description;  // "invalid type: integer `5`, expected a string"
};

template <class T>
using JsonRead = std::expected<T, JsonReadError>;

JsonRead<std::string> read_json_string(const Json& value, const JsonPath& path, JsonTypeWords words);
JsonRead<bool> read_json_bool(const Json& value, const JsonPath& path, JsonTypeWords words);
// An integer written without fraction or exponent and not negative ("-0"
// is negative unless `negative_zero` says it reads as 0).
struct U64Options {
  std::uint64_t max = UINT64_MAX;
  std::string_view name = "u64";  // in "expected u64"
  bool negative_zero = false;
};
JsonRead<std::uint64_t> read_json_u64(const Json& value, const JsonPath& path, JsonTypeWords words,
                                      U64Options options = {});
// A list of strings; more than `max_entries` is refused before any is read.
JsonRead<std::vector<std::string>> read_json_string_list(const Json& value, const JsonPath& path, JsonTypeWords words,
                                                         std::optional<std::size_t> max_entries = std::nullopt);

}  // namespace quorvel
