// Street addresses and postcodes of the rule-based pass.
//
// detect_addresses marks street lines (French, Dutch, North-American,
// Canadian-French), US city-state-ZIP lines and labelled ZIP codes, Canadian
// city-province-postal-code lines and bare Canadian postal codes as ADDRESS
// (risk direct), and a Belgian postcode followed by one of its own communes
// as MUNICIPALITY (risk indirect). A postcode with a commune that the
// built-in table does not list for it gives nothing.
//
// Candidates come pattern by pattern, each pattern's matches left to right;
// overlaps are left to the merger. A regular-expression limit hit while
// scanning is reported as an error, never as "no address".
#pragma once

#include <quorvel/core/pass1.hpp>

#include <expected>
#include <string_view>
#include <vector>

namespace quorvel::core::pass1 {

Candidates detect_addresses(std::string_view text);

// The three patterns that open with a name word (NL_STREET_RE,
// US_CITY_STATE_ZIP_RE, CA_CITY_PROV_POSTAL_RE) and their run-by-run scan:
// the same matches as the engine's find_all, in linear time on long runs of
// hyphen-joined words. Exposed for tests.
enum class WordLedPattern { NlStreet, UsCityStateZip, CaCityProvPostal };
const text::Regex& word_led_regex(WordLedPattern pattern);
std::expected<std::vector<text::Match>, Pass1Error> scan_word_led(WordLedPattern pattern, const text::Subject& subject);

}  // namespace quorvel::core::pass1
