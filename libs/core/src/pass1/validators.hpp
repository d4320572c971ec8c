// The pack validator pass: the detectors that a domain pack switches on by
// validator key (contact and network identifiers, bank and card numbers,
// national and registration numbers, labelled party headers), followed by
// the configuration's own custom rules and terms. `detect_pack_validators`
// itself is declared in <quorvel/core/pass1.hpp>; this header adds the check
// functions.
//
//   pass1::Candidates found = pass1::detect_pack_validators(text, config);
//   if (!found) return std::unexpected(found.error());  // a search limit was hit
//
// The output order is fixed (the merger's stable sort uses it as a
// tie-break): first the national identifiers, then each keyed step in the
// order of the table in validators.cpp, each pattern's matches from left to
// right, then custom rules, then custom terms. Nothing is sorted or merged.
//
// A search that hits a limit of the regular-expression engine fails the whole
// pass with that error: a detector that could not run must never look like
// one that found nothing.
#pragma once

#include <quorvel/core/pass1.hpp>
#include <quorvel/core/types.hpp>
#include <quorvel/packs/packs.hpp>

#include <string_view>
#include <vector>

namespace quorvel::core::pass1 {

using CandidateList = std::vector<RawCandidate>;

// Check functions, each a pure function of the captured text.
// ISO 13616 mod-97 check with the length table of 33 countries.
bool is_valid_iban(std::string_view text) noexcept;
// Luhn over "80840" followed by the ten digits; the first digit is 1 or 2.
bool is_valid_us_npi(std::string_view text) noexcept;
// Modulus 11 over the first nine digits, weights 10 down to 2.
bool is_valid_uk_nhs(std::string_view text) noexcept;
// Luhn (ISO/IEC 7812-1) over the ASCII digits of the text, other characters
// skipped; fails with fewer than two digits.
bool passes_luhn(std::string_view text) noexcept;
// Shannon entropy of the bytes, in bits per byte, in 32-bit float.
float byte_entropy(std::string_view bytes) noexcept;

}  // namespace quorvel::core::pass1
