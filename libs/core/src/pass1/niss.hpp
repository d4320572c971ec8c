// Belgian national register numbers (NISS / INSZ / RRN): yy.mm.dd-sss.cc with
// a mod-97 check, OCR look-alike letters repaired before checking.
#pragma once

#include <quorvel/core/pass1.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::core::pass1 {

// Formatted, labelled and bare numbers, in that order; kind NISS, risk direct.
Candidates detect_niss(std::string_view text);

// Exactly 11 ASCII digits from a match: blanks, hyphens and full stops are
// skipped, look-alikes (B I O S l o s |) become digits, anything else fails.
std::optional<std::string> extract_11_digits(std::string_view s);
// Layout and date fields only: month 00, 01-12, 21-32 or 41-52; day below 32;
// serial not 000.
bool has_valid_niss_structure(std::string_view digits);
// Structure plus the check number (pre-2000 or 2000+ form).
bool is_valid_niss_digits(std::string_view digits);

}  // namespace quorvel::core::pass1
