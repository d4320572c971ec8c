/*
 * Runs the caller's identifier detector over one page's text and turns each kind not yet in `seen`
 * into a finding, so calls that share the set report a kind only once.
 */
#include "quorvel/pdf/leak_audit.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

namespace quorvel::pdf::audit {
namespace {

bool is_blank(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const auto d = text::decode_utf8(s, pos);
    if (!text::is_white_space(d.cp)) return false;
    pos += d.size;
  }
  return true;
}

}  // namespace

Result<bool, PdfError> check_text_for_identifiers(std::string_view text, std::size_t page, std::string_view source,
                                                  const IdentifierDetector& identifiers, IdentifierSeen& seen,
                                                  std::vector<LeakFinding>& findings) {
  // False means that nothing new was added, not that the text holds no identifier: a kind already
  // in `seen` gives false as well.
  if (!identifiers || is_blank(text)) return false;
  auto kinds = identifiers(text);
  if (!kinds) {
    return std::unexpected(
        PdfError::leak_audit("Identifier check failed on page " + std::to_string(page) + ": " + kinds.error()));
  }
  bool added = false;
  for (std::string& kind : *kinds) {
    if (!seen.insert(kind).second) continue;
    findings.push_back({std::string(source),
                        "Detected " + kind + " readable on page " + std::to_string(page)});
    added = true;
  }
  return added;
}

}  // namespace quorvel::pdf::audit
