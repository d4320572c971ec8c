/*
 * Builds the error values of the pack code and renders them as text. Each factory sets the kind
 * and only the fields that this kind uses. message() and debug_string() switch on the kind and
 * read just those fields, so a new kind needs a factory and a case in both switches that agree on
 * them.
 */
#include <quorvel/packs/packs.hpp>


namespace quorvel::packs {

PackError PackError::unknown_pack(std::string id) {
  PackError e;
  e.kind = PackErrorKind::UnknownPack;
  e.pack = std::move(id);
  return e;
}

PackError PackError::unknown_preset(std::string pack, std::string preset) {
  PackError e;
  e.kind = PackErrorKind::UnknownPreset;
  e.pack = std::move(pack);
  e.preset = std::move(preset);
  return e;
}

PackError PackError::parse_error(std::string detail) {
  PackError e;
  e.kind = PackErrorKind::ParseError;
  e.detail = std::move(detail);
  return e;
}

// The error text is stored in detail, the field that parse and I/O errors use too; the debug form
// labels it "error".
PackError PackError::invalid_regex(std::string pattern, std::string error) {
  PackError e;
  e.kind = PackErrorKind::InvalidRegex;
  e.pattern = std::move(pattern);
  e.detail = std::move(error);
  return e;
}

PackError PackError::io(std::string detail) {
  PackError e;
  e.kind = PackErrorKind::Io;
  e.detail = std::move(detail);
  return e;
}

std::string PackError::message() const {
  switch (kind) {
    case PackErrorKind::UnknownPack: return "unknown domain pack: " + pack;
    case PackErrorKind::UnknownPreset: return "unknown preset '" + preset + "' in pack '" + pack + "'";
    case PackErrorKind::ParseError: return "failed to parse pack manifest: " + detail;
    case PackErrorKind::InvalidRegex: return "invalid custom regex '" + pattern + "': " + detail;
    case PackErrorKind::Io: return "I/O error: " + detail;
  }
  // Reached only when kind holds a value outside the listed enumerators; without it control would
  // run off the end of a non-void function.
  return "unknown pack error";
}

namespace {

// A quoted, escaped text for the debug form.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // The backslash itself must be escaped too, or the output would be ambiguous. Newlines and
    // other control characters pass through unchanged.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::string PackError::debug_string() const {
  switch (kind) {
    case PackErrorKind::UnknownPack: return "UnknownPack(" + quoted(pack) + ")";
    case PackErrorKind::UnknownPreset:
      return "UnknownPreset { pack: " + quoted(pack) + ", preset: " + quoted(preset) + " }";
    case PackErrorKind::ParseError: return "ParseError(" + quoted(detail) + ")";
    case PackErrorKind::InvalidRegex:
      return "InvalidRegex { pattern: " + quoted(pattern) + ", error: " + quoted(detail) + " }";
    case PackErrorKind::Io: return "Io(" + quoted(detail) + ")";
  }
  return "PackError";
}

}  // namespace quorvel::packs
