/*
 * Small helpers shared by the code that builds and runs the stages: reading optional or required
 * JSON fields with errors returned as values, and classifying or remapping chars.
 */
#include "components.hpp"

#include <quorvel/text/unicode.hpp>

#include <nlohmann/json.hpp>

#include <array>

namespace quorvel::tokenizer::detail {

// A malformed section yields an empty string, which make_model reports as "(no type)".
std::string type_of(const Json& j) {
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) return {};
  return j["type"].get<std::string>();
}

// Null counts as absent and gives the fallback; another non-boolean value is an error.
Res<bool> get_bool(const Json& j, const char* key, bool fallback) {
  if (!j.contains(key) || j[key].is_null()) return fallback;
  if (!j[key].is_boolean()) return fail(std::string(key) + " must be true or false");
  return j[key].get<bool>();
}

Res<std::string> get_string(const Json& j, const char* key, std::string_view what) {
  if (!j.contains(key) || !j[key].is_string()) return fail(std::string(what) + ": " + key + " missing");
  return j[key].get<std::string>();
}

char32_t byte_to_char(unsigned char b) {
  // Printable bytes stand for themselves; the others are moved to U+0100..
  // in byte order, so that every byte has a visible, distinct char.
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> t{};
    char32_t next = 256;
    for (unsigned b = 0; b < 256; ++b) {
      bool printable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
      // Bytes 0 to 32 become U+0100 to U+0120, so a space shows as U+0120; 127 to 160 follow, and
      // 173 comes last as U+0143.
      t[b] = printable ? static_cast<char32_t>(b) : next++;
    }
    return t;
  }();
  return table[b];
}

// The ASCII ranges also take in symbols such as $, + and ~, which Unicode does not class as
// punctuation.
bool is_bert_punctuation(char32_t c) {
  if (c < 0x80) {
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
           (c >= 123 && c <= 126);
  }
  return text::is_punctuation(c);
}

}  // namespace quorvel::tokenizer::detail
