/*
 * Turns a dialog's answer into a file system path, and a path into text that can be shown.
 * choice_to_path decodes a URL byte by byte, so its result need not be valid UTF-8, and path_text
 * repairs such a path for display. Neither one keeps state or looks at the disk, so a path that
 * converts may still not exist.
 */
#include "dialogs.hpp"

#include <quorvel/text/utf8.hpp>

namespace quorvel::app::commands {

namespace {

// Returns -1 for a character that is not a hex digit; 'f' gives 'f' - 'a' + 10 = 15.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::expected<std::filesystem::path, std::string> choice_to_path(const DialogChoice& choice) {
  if (const auto* path = std::get_if<std::filesystem::path>(&choice)) return *path;
  const std::string& url = std::get<FileUrl>(choice).url;
  const std::string invalid = "URL is not a valid path";
  constexpr std::string_view kScheme = "file://";
  if (url.size() < kScheme.size() || url.compare(0, kScheme.size(), kScheme) != 0) return std::unexpected(invalid);
  std::string_view rest = std::string_view(url).substr(kScheme.size());
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::unexpected(invalid);
  std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::unexpected(invalid);
  std::string_view encoded = rest.substr(slash);
  // Checked before decoding, so a file name holding these characters still passes when they are
  // written as %3F or %23.
  if (encoded.find_first_of("?#") != std::string_view::npos) return std::unexpected(invalid);
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%') {
      // Both digits must be there: in "/a%4" the percent sign is at 2, and 2 + 2 reaches the size
      // of 4, so it is refused.
      if (i + 2 >= encoded.size()) return std::unexpected(invalid);
      int hi = hex_value(encoded[i + 1]);
      int lo = hex_value(encoded[i + 2]);
      if (hi < 0 || lo < 0) return std::unexpected(invalid);
      char byte = static_cast<char>(hi * 16 + lo);
      // A zero byte would end the path early in system calls that take C strings.
      if (byte == '\0') return std::unexpected(invalid);
      decoded.push_back(byte);
      i += 2;
    } else {
      decoded.push_back(encoded[i]);
    }
  }
  return std::filesystem::path(decoded);
}

std::string path_text(const std::filesystem::path& path) {
  const std::string& raw = path.native();
  if (text::is_valid_utf8(raw)) return raw;
  std::string out;
  std::size_t i = 0;
  while (i < raw.size()) {
    std::size_t length = 1;
    auto lead = static_cast<unsigned char>(raw[i]);
    // The lead byte gives the length the sequence claims; a stray continuation byte (0x80 to 0xBF)
    // keeps length 1 and fails the check below.
    if (lead >= 0xC0) length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length <= raw.size() && text::is_valid_utf8(std::string_view(raw).substr(i, length))) {
      out.append(raw, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      // Skipping one byte, not the claimed length, keeps valid text that follows: E2 82 41 becomes
      // two replacement characters and then "A".
      i += 1;
    }
  }
  return out;
}

}  // namespace quorvel::app::commands
