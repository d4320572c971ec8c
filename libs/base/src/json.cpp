/*
 * Mends JSON text, parses it and prints values back. Mending steps from escape to escape, reading
 * code units through hex4, and overwrites surrogate halves without a partner. The strict parse
 * relies on parse_json_document and flattens its structured error to one string.
 */
#include "quorvel/base/json.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace quorvel {
namespace {

std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

constexpr bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// Returns nullopt when nothing needed mending, so clean text costs no copy.
std::optional<std::string> mend_lone_surrogates(std::string_view text) {
  std::optional<std::string> mended;
  // In JSON a backslash only occurs inside strings, and each one starts an
  // escape of its own; walking escape by escape never mistakes "\\u" for one.
  for (std::size_t i = text.find('\\'); i != std::string_view::npos && i + 1 < text.size();
       i = text.find('\\', i)) {
    if (text[i + 1] != 'u') {
      i += 2;
      continue;
    }
    const auto unit = hex4(text, i + 2);
    if (!unit) {
      i += 2;  // the parser reports the broken escape
      continue;
    }
    if (is_high_surrogate(*unit) && i + 12 <= text.size() && text[i + 6] == '\\' && text[i + 7] == 'u') {
      const auto next = hex4(text, i + 8);
      if (next && is_low_surrogate(*next)) {
        i += 12;
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      if (!mended) mended.emplace(text);
      // The replacement is six bytes like the escape it covers, so offsets found in text stay
      // right in the copy.
      mended->replace(i, 6, "\\uFFFD");
    }
    i += 6;
  }
  return mended;
}

Json confidence_json(float value) {
  if (!std::isfinite(value)) return Json(nullptr);
  char buf[32];
  // Going through the shortest decimal text makes 0.9f the double 0.9; a plain cast would print as
  // 0.8999999761581421.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  double shortest = 0.0;
  std::from_chars(buf, end, shortest);
  return Json(shortest);
}

std::expected<Json, std::string> parse_json_strict(std::string_view text) {
  auto document = parse_json_document(text);
  if (!document) {
    const JsonParseError& e = document.error();
    // A syntax error met after another fault, such as a duplicate key, takes precedence in the
    // text.
    if (e.malformed_at) return std::unexpected("invalid JSON at byte " + std::to_string(*e.malformed_at));
    return std::unexpected(e.message());
  }
  return std::move(document->value);
}

std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quorvel
