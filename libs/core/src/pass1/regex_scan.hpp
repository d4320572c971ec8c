// What every rule detector does with a built-in pattern: collect its matches,
// or report the search failure as a value. A regex limit must never read as
// "no match" (that would leave identifiers unredacted), so detectors return
// pass1::Candidates and forward failures:
//
//   constinit const text::LazyRegex NISS_BARE_RE{R"(\b\d{11}\b)"};
//   auto matches = scan_all(*NISS_BARE_RE, subject, "niss");
//   if (!matches) return std::unexpected(matches.error());
//   for (const text::Match& m : *matches) out.push_back(rule_candidate(EntityKind::Niss, m.start(), m.end()));
#pragma once

#include <quorvel/core/pass1.hpp>
#include <quorvel/core/types.hpp>
#include <quorvel/text/regex.hpp>

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

namespace quorvel::core::pass1 {

// Successive non-overlapping matches of `re` from left to right.
inline std::expected<std::vector<text::Match>, Pass1Error> scan_all(const text::Regex& re, const text::Subject& subject,
                                                                    std::string_view detector) {
  auto matches = re.find_all(subject);
  if (!matches) return std::unexpected(Pass1Error{std::string(detector), std::move(matches.error())});
  return std::move(*matches);
}

// Whether `re` matches somewhere in the subject.
inline std::expected<bool, Pass1Error> scan_any(const text::Regex& re, const text::Subject& subject,
                                                std::string_view detector) {
  auto found = re.is_match(subject);
  if (!found) return std::unexpected(Pass1Error{std::string(detector), std::move(found.error())});
  return *found;
}

// A rule-based candidate with the pass's defaults: confidence 1.0, source
// pass1, not pinned, no replacement, no label.
inline RawCandidate rule_candidate(EntityKind kind, RiskTier risk, std::uint64_t start, std::uint64_t end) {
  RawCandidate c;
  c.start = start;
  c.end = end;
  c.confidence = 1.0f;
  c.risk = risk;
  c.pinned = false;
  c.source = SpanSource::Pass1;
  c.kind = kind;
  return c;
}

// Appends `more` to `out` (detector outputs are plain concatenations).
inline void append(std::vector<RawCandidate>& out, std::vector<RawCandidate>&& more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace quorvel::core::pass1
