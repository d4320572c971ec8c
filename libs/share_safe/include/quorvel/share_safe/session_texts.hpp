// What a redacted export takes from a scrubbed session, by one rule for the
// desktop program and the developer programs:
//
//   auto texts = quorvel::share_safe::session_texts(vault.source_text(), vault.spans());
//   burn_in(pdf, texts.terms, ...);
//
// - terms: the text of each active span, trimmed of white space, kept when
//   it has at least two characters, longest first (a stable sort), a term
//   equal to the one just before it dropped. Burn-in paints them and the
//   audit looks for them; a two-character term ("JD") matches whole words
//   only (needles.hpp).
// - kept: the trimmed text of each span the user switched off. It stays
//   readable on purpose, so the audit's re-detection does not report it.
// - placeholders: the replacement of each active span, which the
//   clean-text PDF prints in place of the identifier.
//
// The texts are wiped when the value is destroyed.
#pragma once

#include <quorvel/core/types.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::share_safe {

struct SessionTexts {
  std::vector<std::string> terms;
  std::vector<std::string> kept;
  std::vector<std::string> placeholders;

  SessionTexts() = default;
  SessionTexts(SessionTexts&&) noexcept = default;
  SessionTexts& operator=(SessionTexts&&) noexcept;
  SessionTexts(const SessionTexts&) = delete;
  SessionTexts& operator=(const SessionTexts&) = delete;
  ~SessionTexts();
};

// Spans whose end lies beyond the text, or whose start lies after their
// end, are left out.
SessionTexts session_texts(std::string_view source_text, std::span<const core::DetectedSpan> spans);

// Zeroes each string's storage, capacity included, and empties the list.
void wipe_strings(std::vector<std::string>& strings) noexcept;

}  // namespace quorvel::share_safe
