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

namespace quorvel::core::pass1 {

std::string Pass1Error::message() const {
  std::string out = "rule-based detection failed (" + detector + ")";
  if (!cause.message().empty()) out += ": " + cause.message();
  return out;
}

packs::MergedPackConfig default_medical_begp_pack() {
  const packs::PackRegistry registry = packs::PackRegistry::builtin();
  auto merged = registry.resolve_merged("medical", "be-gp");
  if (!merged) panic("built-in medical be-gp preset must exist: " + merged.error().debug_string());
  return std::move(*merged);
}

Candidates run_pass1(std::string_view text, const ScrubOptions& options) {
  std::optional<packs::MergedPackConfig> fallback;
  if (!options.pack) fallback = default_medical_begp_pack();
  const packs::MergedPackConfig& config = options.pack ? *options.pack : *fallback;

  // Steps in a fixed order, each detector's output appended as it comes: the
  // merger's stable sort lets earlier candidates win ties.
  std::vector<RawCandidate> out;
  std::optional<Pass1Error> failure;
  auto add = [&](Candidates found) {
    if (!found) {
      failure = std::move(found.error());
      return false;
    }
    append(out, std::move(*found));
    return true;
  };
  if (config.has_validator("be_niss") && !add(detect_niss(text))) return std::unexpected(std::move(*failure));
  if (config.has_validator("be_riziv") && !add(detect_riziv(text))) return std::unexpected(std::move(*failure));
  if (config.has_validator("be_iban") && !add(detect_identifiers(text))) return std::unexpected(std::move(*failure));
  if (config.has_validator("be_address") && !add(detect_addresses(text))) return std::unexpected(std::move(*failure));
  if ((config.has_validator("be_medical_headers") || config.has_validator("medical_headers")) &&
      !add(detect_headers_and_entities(text))) {
    return std::unexpected(std::move(*failure));
  }
  if (config.has_validator("clinical_dates") &&
      !add(detect_dates(text, options.reference_date, options.clinical_date_mode))) {
    return std::unexpected(std::move(*failure));
  }
  if (!add(detect_pack_validators(text, config))) return std::unexpected(std::move(*failure));
  return out;
}

}  // namespace quorvel::core::pass1
