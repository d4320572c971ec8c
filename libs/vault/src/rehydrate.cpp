#include "quorvel/vault/session_vault.hpp"

#include <quorvel/base/panic.hpp>
#include <quorvel/text/regex.hpp>

namespace quorvel::vault {
namespace {

// "[", a capital, 1 to 36 capitals, digits or underscores, "]": every
// placeholder the vault issues, and the engine's own tags.
constinit const text::LazyRegex placeholder_re{R"(\[([A-Z][A-Z0-9_]{1,36})\])"};

// The restored text under construction, with its UTF-16 length kept by
// counting each appended piece once: offsets never rescan from the start.
class RestoredText {
 public:
  explicit RestoredText(WipedBuffer& out) : out_(out) {}

  void append(std::string_view piece) {
    out_.append(piece);
    utf16_ += core::byte_to_utf16_offset(piece, piece.size());
  }
  [[nodiscard]] std::uint64_t bytes() const noexcept { return out_.size(); }
  [[nodiscard]] std::uint64_t utf16() const noexcept { return utf16_; }

 private:
  WipedBuffer& out_;
  std::uint64_t utf16_ = 0;
};

}  // namespace

RehydrateResult SessionVault::rehydrate(std::string_view answer) const {
  RehydrateResult result;
  result.restored_text.reserve(answer.size());
  RestoredText out(result.restored_text);

  const text::Subject subject(answer);
  auto matches = placeholder_re->find_all(subject);
  // The pattern has no nested repetition: a search limit here is a bug.
  if (!matches) panic("placeholder search failed: " + matches.error().message());

  std::size_t position = 0;
  for (const text::Match& m : *matches) {
    out.append(answer.substr(position, m.start() - position));
    const std::string_view tag = answer.substr(m.start(), m.end() - m.start());
    const std::uint64_t start_byte = out.bytes();
    const std::uint64_t start_utf16 = out.utf16();
    if (const auto it = placeholders_.find(tag); it != placeholders_.end()) {
      out.append(it->second.view());
      result.restorations.push_back({.start_byte = start_byte,
                                     .end_byte = out.bytes(),
                                     .start_utf16 = start_utf16,
                                     .end_utf16 = out.utf16(),
                                     .placeholder = std::string(tag),
                                     .original = it->second});
    } else {
      out.append(tag);
      result.unknown_placeholders.push_back({.placeholder = std::string(tag),
                                             .start_byte = start_byte,
                                             .end_byte = out.bytes(),
                                             .start_utf16 = start_utf16,
                                             .end_utf16 = out.utf16()});
    }
    position = m.end();
  }
  out.append(answer.substr(position));
  return result;
}

}  // namespace quorvel::vault
