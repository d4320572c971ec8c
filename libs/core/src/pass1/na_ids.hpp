// Banking, tax, health-insurance and government identifiers of the United
// States and Canada: ABA routing numbers, Canadian EFT bank details,
// labelled US bank accounts, ITIN, Medicare MBI, OHIP, RAMQ and BC PHN health
// numbers, labelled driver's licence and passport numbers.
//
//   auto found = pass1::detect_na_ids(text, config);
//   if (!found) return std::unexpected(found.error());  // a search limit was hit
//
// Each family runs only when its validator key is enabled. Every accepted
// number becomes one candidate with a fixed replacement ("[ITIN]"); the kind
// follows the family: bank details IBAN, the ITIN SSN, health numbers
// NHS_NUMBER, licences and passports NISS. The boundary and phone/IBAN
// guards are those of the European identifiers (eu_ids.hpp).
#pragma once

#include <quorvel/core/pass1.hpp>
#include <quorvel/packs/packs.hpp>

#include <cstddef>
#include <span>
#include <string_view>

namespace quorvel::core::pass1 {

// Families in a fixed order: us_aba_routing, ca_eft_bank, us_bank_account,
// us_itin, us_mbi, ca_health_id, na_gov_id.
Candidates detect_na_ids(std::string_view text, const packs::MergedPackConfig& config);

// The character just before `start` is a mask character (* X x · • ●).
bool is_preceded_by_mask_char(std::string_view text, std::size_t start) noexcept;

// One of `words` stands as a whole word in the last `window` characters of
// the line before `start`; when only white space precedes `start` on its
// line, in the last `window` characters of the nearest earlier non-blank
// line.
bool has_line_context_before(std::string_view text, std::size_t start, std::span<const std::string_view> words,
                             std::size_t window);

// Checks, each on the text of the candidate's span.
bool is_valid_us_aba_routing(std::string_view span) noexcept;
bool is_valid_us_itin(std::string_view span) noexcept;
bool is_valid_us_mbi(std::string_view span) noexcept;
bool is_valid_ca_ramq(std::string_view span) noexcept;
bool is_valid_ca_bc_phn(std::string_view span) noexcept;
bool is_valid_na_gov_id_token(std::string_view span) noexcept;

}  // namespace quorvel::core::pass1
