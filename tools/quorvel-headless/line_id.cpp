#include "line_id.hpp"

#include <cstddef>

namespace quorvel::headless {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";

// Index just past the string token that starts at `at` (a quote), or npos
// when the line ends inside it.
std::size_t end_of_string(std::string_view line, std::size_t at) {
  for (std::size_t i = at + 1; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::size_t skip_blanks(std::string_view line, std::size_t at) {
  const std::size_t next = line.find_first_not_of(kBlanks, at);
  return next == std::string_view::npos ? line.size() : next;
}

// The value token at `at`: a string, or everything up to the next
// delimiter (numbers, literals).
std::string_view value_token(std::string_view line, std::size_t at) {
  if (at >= line.size()) return {};
  if (line[at] == '"') {
    const std::size_t end = end_of_string(line, at);
    return end == std::string_view::npos ? std::string_view() : line.substr(at, end - at);
  }
  const std::size_t end = line.find_first_of(",}] \t\r\n", at);
  return line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

}  // namespace

std::optional<Json> id_of_unreadable_line(std::string_view line) {
  std::size_t i = skip_blanks(line, 0);
  if (i >= line.size() || line[i] != '{') return std::nullopt;
  std::size_t depth = 0;
  bool key_next = false;  // the next string of the root object is a key
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"') {
      const std::size_t end = end_of_string(line, i);
      if (end == std::string_view::npos) return std::nullopt;
      const bool root_key = depth == 1 && key_next;
      key_next = false;
      if (root_key && line.substr(i, end - i) == "\"id\"") {
        std::size_t at = skip_blanks(line, end);
        if (at >= line.size() || line[at] != ':') return std::nullopt;
        at = skip_blanks(line, at + 1);
        auto id = parse_json_strict(value_token(line, at));
        if (id && (id->is_number() || id->is_string())) return *std::move(id);
        return std::nullopt;
      }
      i = end;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
      key_next = depth == 1;
    } else if (c == '}' || c == ']') {
      if (depth <= 1) return std::nullopt;
      --depth;
    } else if (c == ',' && depth == 1) {
      key_next = true;
    }
    ++i;
  }
  return std::nullopt;
}

}  // namespace quorvel::headless
