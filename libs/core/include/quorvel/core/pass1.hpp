// The rule-based pass: regular expressions, word lists and check digits, no
// model. `run_pass1` picks the detectors from the validator keys of the
// resolved pack configuration, runs them in a fixed order over the whole text
// and returns all their candidates in one list (plain concatenation: merging
// happens later).
//
//   ScrubOptions options{.pack = cfg, .reference_date = today};
//   auto candidates = pass1::run_pass1(text, options);
//   if (!candidates) return fail(candidates.error().message());
//
// Detectors find nothing on text without identifiers, but a search that hits
// one of the regular-expression engine's limits is an error: the scrub must
// fail rather than leave an identifier in the clear. That failure is the only
// one; it never carries any of the searched text.
#pragma once

#include <quorvel/core/types.hpp>
#include <quorvel/packs/packs.hpp>
#include <quorvel/text/regex.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::core::pass1 {

struct Pass1Error {
  std::string detector;    // the detector family that failed ("niss", "dates", ...)
  text::RegexError cause;  // which limit was hit

  // E.g. "rule-based detection failed (niss): match limit exceeded".
  [[nodiscard]] std::string message() const;
};

using Candidates = std::expected<std::vector<RawCandidate>, Pass1Error>;

// Runs the rule-based pass over the whole text. Without a pack in the options
// the built-in medical pack with its be-gp preset is resolved for this call.
Candidates run_pass1(std::string_view text, const ScrubOptions& options);

// The pack validator pass alone (run_pass1 runs it last): the detectors that
// the configuration switches on by validator key, then its custom rules and
// terms. A failed search names the step's validator key ("iban", "phone"),
// or "custom_regex" / "custom_terms"; never a pattern or a term of the user.
Candidates detect_pack_validators(std::string_view text, const packs::MergedPackConfig& config);

// The merged configuration of the built-in pack "medical" with its preset
// "be-gp" and no user rules. Broken built-in data panics.
packs::MergedPackConfig default_medical_begp_pack();

}  // namespace quorvel::core::pass1
