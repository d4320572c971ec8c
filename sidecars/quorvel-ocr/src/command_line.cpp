#include "command_line.hpp"

#include <charconv>
#include <optional>

namespace quorvel_ocr {
namespace {

// An optional sign and decimal digits that fit a signed 64-bit integer.
std::optional<std::int64_t> parse_integer(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  // Parse with the sign attached so that the most negative value fits.
  std::string digits = negative ? "-" : "";
  digits.append(s);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::expected<Settings, SidecarError> parse_command_line(std::span<const std::string_view> args) {
  if (args.empty()) return std::unexpected(SidecarError::invalid_args());
  Settings s;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--stdin") {
      s.stdin_input = true;
    } else if (a == "--image") {
      s.image = true;
    } else if (a == "--force-ocr") {
      s.force_ocr = true;
    } else if (a == "--list-languages") {
      s.list_languages = true;
    } else if (a == "--image-stream") {
      s.image_stream = true;
    } else if (a == "--ocr-threshold") {
      if (i + 1 == args.size()) continue;  // a trailing flag without value is ignored
      if (auto v = parse_integer(args[++i])) s.threshold = *v;
    } else {
      s.path = std::string(a);
    }
  }
  return s;
}

}  // namespace quorvel_ocr
