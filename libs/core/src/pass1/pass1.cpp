/*
 * Runs the rule-based detectors over one text and joins their candidates into one list. run_pass1
 * chooses the configuration, bundles it with the text and the options in a PassInput, and walks
 * kDetectors, asking is_enabled about each row. The first detector to fail ends the pass with its
 * error, so a caller gets the full list or none of it. Overlapping candidates are left in place.
 */
#include <quorvel/core/pass1.hpp>

#include "pass1/address.hpp"
#include "pass1/dates.hpp"
#include "pass1/headers.hpp"
#include "pass1/identifiers.hpp"
#include "pass1/niss.hpp"
#include "pass1/regex_scan.hpp"
#include "pass1/riziv.hpp"
#include "pass1/validators.hpp"

#include <quorvel/base/panic.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace quorvel::core::pass1 {

std::string Pass1Error::message() const {
  std::string out = "rule-based detection failed (" + detector + ")";
  // A cause without text adds nothing, and the message then ends at the bracket: "rule-based
  // detection failed (niss)".
  if (!cause.message().empty()) out += ": " + cause.message();
  return out;
}

packs::MergedPackConfig default_medical_begp_pack() {
  const packs::PackRegistry registry = packs::PackRegistry::builtin();
  auto merged = registry.resolve_merged("medical", "be-gp");
  if (!merged) panic("built-in medical be-gp preset must exist: " + merged.error().debug_string());
  // *merged is an lvalue, so without the move the whole configuration would be copied.
  return std::move(*merged);
}

namespace {

// What every detector family reads.
struct PassInput {
  std::string_view text;
  // References, so a PassInput must not outlive the run_pass1 call that builds it.
  const ScrubOptions& options;
  const packs::MergedPackConfig& config;
};

// One detector family of the pass: it runs when any of its validator keys is
// enabled (always when it has none).
struct Detector {
  std::array<std::string_view, 2> keys;
  Candidates (*detect)(const PassInput& in);
};

// In this fixed order, each detector's output appended as it comes: the
// merger's stable sort lets earlier candidates win ties.
constexpr std::array kDetectors = {
    Detector{{"be_niss"}, [](const PassInput& in) { return detect_niss(in.text); }},
    Detector{{"be_riziv"}, [](const PassInput& in) { return detect_riziv(in.text); }},
    Detector{{"be_iban"}, [](const PassInput& in) { return detect_identifiers(in.text); }},
    Detector{{"be_address"}, [](const PassInput& in) { return detect_addresses(in.text); }},
    Detector{{"be_medical_headers", "medical_headers"},
             [](const PassInput& in) { return detect_headers_and_entities(in.text); }},
    Detector{{"clinical_dates"},
             [](const PassInput& in) {
               return detect_dates(in.text, in.options.reference_date, in.options.clinical_date_mode);
             }},
    Detector{{}, [](const PassInput& in) { return detect_pack_validators(in.text, in.config); }},
};

bool is_enabled(const Detector& detector, const packs::MergedPackConfig& config) {
  bool keyed = false;
  for (std::string_view key : detector.keys) {
    // A row with one key leaves its second slot empty; an empty slot must not count as a key.
    if (key.empty()) continue;
    if (config.has_validator(key)) return true;
    keyed = true;
  }
  // A row written with {} arrives here with keyed still false and runs; a row whose keys are all
  // disabled does not.
  return !keyed;
}

}  // namespace

Candidates run_pass1(std::string_view text, const ScrubOptions& options) {
  // Declared at function level because config may refer to it until the last detector has run.
  std::optional<packs::MergedPackConfig> fallback;
  if (!options.pack) fallback = default_medical_begp_pack();
  const packs::MergedPackConfig& config = options.pack ? *options.pack : *fallback;

  const PassInput in{text, options, config};
  std::vector<RawCandidate> out;
  for (const Detector& detector : kDetectors) {
    if (!is_enabled(detector, config)) continue;
    auto found = detector.detect(in);
    if (!found) return std::unexpected(std::move(found.error()));
    append(out, std::move(*found));
  }
  return out;
}

}  // namespace quorvel::core::pass1
