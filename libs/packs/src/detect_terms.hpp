// Term matching of domain detection, shared by detect.cpp and its tests.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::packs::detect_internal {

// fold_ascii, then ł -> l, đ -> d, ø -> o (after lower-casing, so the
// capitals fold too); every other character stays.
std::string fold_eu_ascii(std::string_view text);

// Whether `term` occurs in `folded` with no ASCII letter or digit directly
// before or after it. Every other character (punctuation, white space, any
// non-ASCII letter) is a boundary.
bool contains_term(std::string_view folded, std::string_view term);

// "patient" (not preceded by an ASCII letter or digit), optional blanks,
// tabs or line breaks, then a colon.
bool has_patient_label(std::string_view folded);

}  // namespace quorvel::packs::detect_internal
