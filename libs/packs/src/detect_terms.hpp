// Folding and the patient label of domain detection, shared with the tests.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::packs::detect_internal {

// fold_ascii, then ł -> l, đ -> d, ø -> o (after lower-casing, so the
// capitals fold too); every other character stays.
std::string fold_eu_ascii(std::string_view text);

// "patient" (not preceded by an ASCII letter or digit), optional blanks,
// tabs or line breaks, then a colon.
bool has_patient_label(std::string_view folded);

}  // namespace quorvel::packs::detect_internal
