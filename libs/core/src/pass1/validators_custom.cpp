// The configuration's own rules (patterns the user wrote) and terms (literal
// words to redact). They run under the text layer's user limits; a search
// that hits a limit fails the pass rather than silently finding nothing.

#include "pass1/regex_scan.hpp"
#include "pass1/validators_steps.hpp"

#include <quorvel/text/split.hpp>

#include <string>

namespace quorvel::core::pass1 {
namespace {

RawCandidate manual_candidate(const text::Match& m) {
  RawCandidate c = rule_candidate(EntityKind::OtherPii, RiskTier::Indirect, m.start(), m.end());
  c.source = SpanSource::Manual;
  return c;
}

}  // namespace

std::expected<void, Pass1Error> run_custom_rules(const packs::MergedPackConfig& config, const text::Subject& subject,
                                                 CandidateList& out) {
  for (const packs::CustomRegexRule& rule : config.custom_regex) {
    if (!rule.enabled) continue;
    // The configuration was validated when it was resolved; a pattern that
    // still does not compile is skipped.
    auto re = text::Regex::compile_user(rule.pattern);
    if (!re) continue;
    auto matches = scan_all(*re, subject, "custom_regex");
    if (!matches) return std::unexpected(std::move(matches.error()));

    std::optional<std::string> replacement;
    const auto [first, last] = text::trimmed_range(rule.replacement_label);
    if (last > first) {
      replacement = "[" + rule.replacement_label.substr(first, last - first) + "]";
    }
    for (const text::Match& m : *matches) {
      RawCandidate c = manual_candidate(m);
      c.replacement = replacement;
      out.push_back(std::move(c));
    }
  }
  return {};
}

std::expected<void, Pass1Error> run_custom_terms(const packs::MergedPackConfig& config, const text::Subject& subject,
                                                 CandidateList& out) {
  for (const std::string& term : config.custom_terms) {
    const auto [first, last] = text::trimmed_range(term);
    if (last - first < 2) continue;
    const std::string pattern =
        "(?i)\\b" + text::escape_literal(std::string_view(term).substr(first, last - first)) + "\\b";
    auto re = text::Regex::compile_user(pattern);
    if (!re) continue;
    auto matches = scan_all(*re, subject, "custom_terms");
    if (!matches) return std::unexpected(std::move(matches.error()));
    for (const text::Match& m : *matches) out.push_back(manual_candidate(m));
  }
  return {};
}

}  // namespace quorvel::core::pass1
