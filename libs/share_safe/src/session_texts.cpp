/*
 * Sorts a session's spans into texts to hide, texts to leave readable and placeholders, in one
 * pass over the spans followed by a sort of the terms. Strings that held session text are zeroed
 * before their memory is given back, on assignment and destruction as well as for the working
 * list.
 */
#include "quorvel/share_safe/session_texts.hpp"

#include <quorvel/base/wiped_buffer.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>

namespace quorvel::share_safe {

void wipe_strings(std::vector<std::string>& strings) noexcept {
  for (std::string& s : strings) secure_zero(s.data(), s.capacity());
  strings.clear();
}

SessionTexts& SessionTexts::operator=(SessionTexts&& other) noexcept {
  if (this != &other) {
    // Wiped first, because the vector moves below would release the old strings without zeroing
    // them.
    wipe_strings(terms);
    wipe_strings(kept);
    wipe_strings(placeholders);
    terms = std::move(other.terms);
    kept = std::move(other.kept);
    placeholders = std::move(other.placeholders);
  }
  return *this;
}

SessionTexts::~SessionTexts() {
  wipe_strings(terms);
  wipe_strings(kept);
  wipe_strings(placeholders);
}

SessionTexts session_texts(std::string_view source, std::span<const core::DetectedSpan> spans) {
  SessionTexts out;
  std::vector<std::string> terms;
  for (const core::DetectedSpan& span : spans) {
    if (span.end_byte > source.size() || span.start_byte > span.end_byte) continue;
    const std::string_view piece =
        text::trim_white_space(source.substr(span.start_byte, span.end_byte - span.start_byte));
    if (!span.active) {
      if (!piece.empty()) out.kept.emplace_back(piece);
      continue;
    }
    // Taken before the length check, so an active span too short to be a term still gives its
    // placeholder.
    if (!span.replacement.empty()) out.placeholders.push_back(span.replacement);
    // Characters are counted, not bytes: a lone "é" takes two bytes in UTF-8 but makes no term.
    if (text::char_count(piece) >= 2) terms.emplace_back(piece);
  }
  std::stable_sort(terms.begin(), terms.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (std::string& term : terms) {
    if (!out.terms.empty() && out.terms.back() == term) continue;
    out.terms.push_back(std::move(term));
  }
  // Moved-from short strings keep their bytes in place; dropped ones too.
  wipe_strings(terms);
  return out;
}

}  // namespace quorvel::share_safe
