// Compact JSON written straight to text, for records too large to build as
// a Json value first (a scrub response holds the document twice and every
// span). Keys come out in the order written, and the text is byte for byte
// what dump_json gives for the same value: UTF-8 kept, the two-character
// escapes for quote, backslash and \b \f \n \r \t, \u00XX for the other
// control characters, each invalid UTF-8 sequence as U+FFFD.
//
//   JsonWriter w;
//   w.object_begin();
//   w.key("cleanText").string(clean);
//   w.key("spans").array_begin();
//   for (const auto& span : spans) core::write_detected_span(w, span);
//   w.array_end();
//   w.key("pageCount").optional_number(pages);
//   w.object_end();
//   std::string text = w.take();
//
// Given a stream, the writer hands its text on as it grows; `flush()` hands
// on the rest. Commas and colons are the writer's job; the caller says only
// where containers open and close.
#pragma once

#include <quorvel/base/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class JsonWriter {
 public:
  JsonWriter() = default;
  explicit JsonWriter(std::ostream& sink) : sink_(&sink) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  ~JsonWriter();

  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  JsonWriter& object_begin();
  JsonWriter& object_end();
  JsonWriter& array_begin();
  JsonWriter& array_end();
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  JsonWriter& number(std::uint64_t n);
  JsonWriter& number(std::int64_t n);
  JsonWriter& boolean(bool b);
  JsonWriter& null();
  JsonWriter& value(const Json& value);  // as dump_json writes it
  JsonWriter& confidence(float value);   // as confidence_json
  JsonWriter& optional_string(const std::optional<std::string>& text);
  JsonWriter& optional_number(std::optional<std::uint64_t> n);
  JsonWriter& optional_boolean(std::optional<bool> b);

  // The text so far (with a sink: since the last hand-over).
  [[nodiscard]] std::string take();
  // With a sink: writes what is held to it; false when the stream failed.
  bool flush();

 private:
  void before_value();
  void append_string(std::string_view text);
  void hand_on_if_large();

  std::ostream* sink_ = nullptr;
  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool after_key_ = false;
};

}  // namespace quorvel
