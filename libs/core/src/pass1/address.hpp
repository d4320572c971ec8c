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

#include <string_view>

namespace quorvel::core::pass1 {

Candidates detect_addresses(std::string_view text);

}  // namespace quorvel::core::pass1
