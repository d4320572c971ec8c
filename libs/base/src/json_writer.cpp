/*
 * Builds JSON text piece by piece, putting in commas, quotes and escapes so that callers only name
 * keys and values in order. A stack holds one flag per open object or array to tell whether the
 * next entry needs a comma, and a separate mark lets the value after a key go without one. Text
 * gathers in a buffer. With a stream set, closing a container or adding a string may pass the
 * buffer on once it is large, and flush or the destructor sends the rest; without one, the caller
 * collects the text at the end.
 */
#include "quorvel/base/json_writer.hpp"
#include "quorvel/base/utf8_step.hpp"
#include "quorvel/base/wiped_buffer.hpp"

#include <charconv>
#include <ostream>

namespace quorvel {
namespace {

// 65536 bytes. It is a threshold and not a cap: the check comes after an append, so one long
// string can take the buffer far past it.
constexpr std::size_t kHandOnBytes = std::size_t{1} << 16;

}  // namespace

JsonWriter::~JsonWriter() {
  // A failed write cannot be reported from here, so a caller who must know calls flush() first and
  // looks at its result.
  if (sink_ != nullptr) flush();
}

// For [1,2] array_begin() pushes true, the 1 clears that flag without a comma, and the 2 finds it
// false and writes one.
void JsonWriter::before_value() {
  // key() has already dealt with the comma of the pair, so the value only uses up the mark.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_.empty()) return;
  if (!first_.back()) out_ += ',';
  first_.back() = false;
}

void JsonWriter::hand_on_if_large() {
  if (sink_ != nullptr && out_.size() >= kHandOnBytes) flush();
}

JsonWriter& JsonWriter::object_begin() {
  before_value();
  out_ += '{';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::object_end() {
  out_ += '}';
  // This uncovers the parent's flag, cleared when the container began, so the next sibling gets
  // its comma.
  if (!first_.empty()) first_.pop_back();
  hand_on_if_large();
  return *this;
}

JsonWriter& JsonWriter::array_begin() {
  before_value();
  out_ += '[';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::array_end() {
  out_ += ']';
  if (!first_.empty()) first_.pop_back();
  hand_on_if_large();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
  append_string(name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

void JsonWriter::append_string(std::string_view s) {
  // dump_json returns the quotes too, so nothing is added around its text.
  if (!is_well_formed_utf8(s)) {
    // The library's replacement road, so the bytes match dump_json's.
    out_ += dump_json(Json(std::string(s)));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  // Start of the run not yet copied. In a"b the quote at i = 1 copies the a and moves this to 2;
  // the b follows after the loop.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(s.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        // Only bytes below 0x20 get here, so two digits are enough: 0x1f ends in 1f.
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 0xF];
    }
  }
  out_.append(s.data() + plain, s.size() - plain);
  out_ += '"';
}

JsonWriter& JsonWriter::string(std::string_view text) {
  before_value();
  append_string(text);
  hand_on_if_large();
  return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t n) {
  before_value();
  // The longest 64-bit values take 20 characters, sign included, so to_chars has room for each of
  // them.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::number(std::int64_t n) {
  before_value();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::value(const Json& value) {
  before_value();
  out_ += dump_json(value);
  hand_on_if_large();
  return *this;
}

JsonWriter& JsonWriter::confidence(float value) { return this->value(confidence_json(value)); }

JsonWriter& JsonWriter::optional_string(const std::optional<std::string>& text) {
  return text ? string(*text) : null();
}

JsonWriter& JsonWriter::optional_number(std::optional<std::uint64_t> n) { return n ? number(*n) : null(); }

JsonWriter& JsonWriter::optional_boolean(std::optional<bool> b) { return b ? boolean(*b) : null(); }

std::string JsonWriter::take() {
  std::string out = std::move(out_);
  // A moved-from string has unspecified content; clearing it lets the writer start again from
  // empty text.
  out_.clear();
  return out;
}

// May run in the middle of a document, since the comma state lives outside the text. Without a
// stream it keeps the text for take() and returns true.
bool JsonWriter::flush() {
  if (sink_ == nullptr) return true;
  sink_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
  // The held text may be the user's: zeroed before the buffer is reused.
  secure_zero(out_.data(), out_.size());
  out_.clear();
  return sink_->good();
}

}  // namespace quorvel
