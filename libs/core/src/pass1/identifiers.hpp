// Belgian IBANs (ISO 13616 mod-97), e-mail addresses and Belgian telephone
// numbers (international, mobile, landline by zone). One gate ("be_iban")
// runs all three.
#pragma once

#include <quorvel/core/pass1.hpp>

#include <string_view>

namespace quorvel::core::pass1 {

// IBAN, e-mail, international, mobile and landline passes, in that order.
Candidates detect_identifiers(std::string_view text);

// The IBAN check restricted to Belgium; separators and case are ignored.
bool is_valid_be_iban(std::string_view s);

}  // namespace quorvel::core::pass1
