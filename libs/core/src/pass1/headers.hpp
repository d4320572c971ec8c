// Header fields and named entities of French and Dutch clinical letters and
// laboratory reports.
//
// detect_headers_and_entities runs ten steps and returns their candidates in
// this order: the patient field (pinned PATIENT_NAME), name lines above
// birth-date lines, doctors with a title, doctor fields (pinned DOCTOR_NAME,
// labelled with their specialty), salutations (PERSON_NAME, labelled
// "PERSON" next to a word for a relative or contact), file and insurance
// numbers, hospital names and acronyms, school names, and repeated page
// headers and footers. The steps do not look at each other's results; the
// merger resolves overlaps.
//
//   auto found = detect_headers_and_entities(text);
//   if (!found) ...;   // a regular-expression limit was hit: never "nothing found"
#pragma once

#include <quorvel/core/pass1.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::core::pass1 {

Candidates detect_headers_and_entities(std::string_view text);

// The value of a labelled field without what follows it on the line: cut
// before the first stop mark (a comma, "NISS", "Né", "Dossier", ...) and
// without trailing white space. A prefix of `value`; leading white space stays.
std::expected<std::string_view, Pass1Error> trim_header_value(std::string_view value);

// The tag label of the first specialty word found in the lower-cased text
// ("cardiologue" -> "CARDIOLOGIST", "huisarts" -> "GP").
std::optional<std::string> infer_specialty_role(std::string_view text);

}  // namespace quorvel::core::pass1
