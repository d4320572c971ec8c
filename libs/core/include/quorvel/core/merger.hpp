// The candidate merger: turns the overlapping findings of every detector into
// one set of non-overlapping candidates.
//
//   auto merged = merger::merge_candidates(text, &config, std::move(candidates));
//
// Neural findings that are only school marks (school pack) or laboratory
// values (medical pack) are dropped first; the rest are ranked (manual >
// rule-based NISS > other rule-based identifiers > other rule-based findings
// > neural; then direct before indirect, higher confidence, longer span,
// earlier start) and kept greedily when they overlap nothing kept before.
// The result is ordered by start, then end.
#pragma once

#include <quorvel/core/types.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace quorvel::core::merger {

// `text` may be absent (no false-positive tests then); `config` may be null:
// only its pack id is read.
std::vector<RawCandidate> merge_candidates(std::optional<std::string_view> text, const packs::MergedPackConfig* config,
                                           std::vector<RawCandidate> candidates);

// The same ranking and greedy pick, for a list whose spans were widened after
// an earlier merge: a candidate that loses to a widened neighbour is not
// dropped but cut down to the bytes no kept candidate covers (white space at
// the cut ends trimmed), keeping its kind and other fields. The mark and
// laboratory-value tests are not run again: the list passed them before it
// was widened. Every byte that some candidate covered is therefore still
// covered afterwards. `config` is not read.
std::vector<RawCandidate> merge_keeping_coverage(std::string_view text, const packs::MergedPackConfig* config,
                                                 std::vector<RawCandidate> candidates);

// A neural, unpinned, non-identifier candidate of the school pack that is a
// mark, grade, level, test score or school year.
bool is_academic_score_false_positive(std::string_view text, const RawCandidate& candidate,
                                      const packs::MergedPackConfig* config);
// A neural, unpinned, non-identifier candidate of the medical pack that is a
// laboratory code with its value, or a value followed by a clinical unit.
bool is_clinical_lab_value_false_positive(std::string_view text, const RawCandidate& candidate,
                                          const packs::MergedPackConfig* config);
// After leading spaces and tabs, the text begins with a clinical unit (U/L,
// mg/dL, mmol/L, %, ...) not followed by a letter, digit or slash.
bool starts_with_clinical_unit(std::string_view text);

}  // namespace quorvel::core::merger
