/*
 * Compares identifiers by their letters and digits alone, so a dash or bracket that recognition
 * changed does not hide a match. The session's kept texts and placeholders are reduced to that
 * form once and held in Rules. Each direct identifier the scrub finds is cut out of the text by
 * its byte range, reduced the same way and passed to deliberate_form, which is_deliberate uses
 * too, so both give the same verdict.
 */
#include "quorvel/share_safe/identifier_check.hpp"

#include <quorvel/base/wiped_buffer.hpp>
#include <quorvel/core/scrub.hpp>
#include <quorvel/pdf/needles.hpp>

#include <algorithm>
#include <memory>

namespace quorvel::share_safe {
namespace {

// Letters and digits only, lower-cased: the form that survives recognition
// (OCR drops or changes blanks, dots and brackets).
std::vector<std::string> alnum_forms(std::span<const std::string> texts) {
  std::vector<std::string> forms;
  for (const std::string& t : texts) {
    std::string form = pdf::normalize_alnum_lower(t);
    // An empty form must not reach the erase loop in deliberate_form: find would match it at once,
    // erase would remove nothing, and the loop would not end.
    if (!form.empty()) forms.push_back(std::move(form));
  }
  return forms;
}

// Longest first, so "[PATIENT_10]" goes before "[PATIENT_1]" can split it.
void sort_longest_first(std::vector<std::string>& forms) {
  std::stable_sort(forms.begin(), forms.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

// Takes normalized forms; found is passed by value because it is cut down here. "[PATIENT_10]
// [NISS_1]" arrives as "patient10niss1", loses "patient10", then "niss1", and is excused as empty.
bool deliberate_form(std::string found, const std::vector<std::string>& kept,
                     const std::vector<std::string>& placeholders) {
  for (const std::string& p : placeholders) {
    for (std::size_t at = found.find(p); at != std::string::npos; at = found.find(p, at)) found.erase(at, p.size());
  }
  bool excused = found.empty();
  for (std::size_t i = 0; !excused && i < kept.size(); ++i) excused = kept[i].find(found) != std::string::npos;
  secure_zero(found.data(), found.capacity());
  return excused;
}

struct Rules {
  core::ScrubOptions options;
  std::vector<std::string> kept;          // alnum forms
  std::vector<std::string> placeholders;  // alnum forms, longest first
  ~Rules() {
    wipe_strings(kept);
    wipe_strings(placeholders);
  }
};

}  // namespace

bool is_deliberate(std::string_view found, std::span<const std::string> kept,
                   std::span<const std::string> placeholders) {
  Rules rules;
  rules.kept = alnum_forms(kept);
  rules.placeholders = alnum_forms(placeholders);
  sort_longest_first(rules.placeholders);
  return deliberate_form(pdf::normalize_alnum_lower(found), rules.kept, rules.placeholders);
}

pdf::audit::IdentifierDetector identifier_detector(core::ScrubOptions options, const SessionTexts& texts) {
  auto rules = std::make_shared<Rules>();
  rules->options = std::move(options);
  rules->kept = alnum_forms(texts.kept);
  rules->placeholders = alnum_forms(texts.placeholders);
  sort_longest_first(rules->placeholders);
  // Copies of the detector share this one Rules, which is const from here on, so concurrent calls
  // only read it.
  return [rules = std::shared_ptr<const Rules>(std::move(rules))](
             std::string_view text) -> std::expected<std::vector<std::string>, std::string> {
    auto scrubbed = core::scrub_with_engine(text, rules->options, nullptr);
    // A failed scrub comes back as an error, because an empty list would mean that nothing was
    // found.
    if (!scrubbed) return std::unexpected(scrubbed.error().message());
    std::vector<std::string> kinds;
    for (const core::DetectedSpan& span : scrubbed->spans) {
      // The range is checked before the cut, so substr cannot throw and the length cannot wrap
      // below zero.
      if (span.risk != core::RiskTier::Direct || span.end_byte > text.size() || span.start_byte >= span.end_byte)
        continue;
      const std::string_view found = text.substr(span.start_byte, span.end_byte - span.start_byte);
      if (deliberate_form(pdf::normalize_alnum_lower(found), rules->kept, rules->placeholders)) continue;
      kinds.emplace_back(core::entity_kind_name(span.kind));
    }
    secure_zero(scrubbed->original_text.data(), scrubbed->original_text.capacity());
    secure_zero(scrubbed->clean_text.data(), scrubbed->clean_text.capacity());
    return kinds;
  };
}

}  // namespace quorvel::share_safe
