// Repairs of span extents between the two merges, and name propagation after
// tagging.
//
//   if (auto r = postprocess::extend_compound_surnames(text, merged); !r) ...  // "Marie" -> "Marie van den Bosch"
//   postprocess::expand_saint_org_prefixes(text, merged);  // "Luc" -> "Saint-Luc"
//   postprocess::expand_address_lines(text, merged);       // whole street line, box number
//   postprocess::extend_birth_dates_over_ages(text, merged);  // "(73 ans)" after a birth date
//   ... second merge, span assignment ...
//   postprocess::propagate_named_entities(text, spans);    // every other mention of a name
//
// The repairs only move a candidate's start, end and (one case) kind; they
// never add, remove or reorder candidates, and they may leave overlaps for
// the second merge to settle. Their overlap tests look at a snapshot of the
// list taken at the start of each repair. A repair whose search hits a limit
// of the pattern engine stops with that error (a span would stay short and
// leave text readable); the list is then partly repaired.
#pragma once

#include <expected>
#include <quorvel/core/types.hpp>
#include <quorvel/text/regex.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::core::postprocess {

// A name span followed by particles and a capitalised family name
// (" van der Berg") is widened over them, repeatedly, unless the stretch is
// a medical eponym or would swallow a non-name candidate.
std::expected<void, text::RegexError> extend_compound_surnames(std::string_view text,
                                                               std::vector<RawCandidate>& candidates);
// A hospital, employer or school span directly preceded by Saint-, Sainte-,
// St.-, Ste-, Sint- ... starts at the prefix; a person name so preceded
// after a school word becomes an employer.
std::expected<void, text::RegexError> expand_saint_org_prefixes(std::string_view text,
                                                                std::vector<RawCandidate>& candidates);
// An address span is widened to the street word that starts its line and to
// a house or box number that ends it.
std::expected<void, text::RegexError> expand_address_lines(std::string_view text,
                                                           std::vector<RawCandidate>& candidates);
// A birth-date span is widened over the exact age that follows it.
std::expected<void, text::RegexError> extend_birth_dates_over_ages(std::string_view text,
                                                                   std::vector<RawCandidate>& candidates);

// The forms under which a patient or student name may recur: the name with
// any honorific removed, surname first, the given names alone, the particle
// surname first and alone. The seed name itself is not included.
std::vector<std::string> derive_name_variants(std::string_view name);

// Every further occurrence (any letter case, whole words) of each tagged name
// gets a span with the seed's tag; a shorter name span lying inside an
// occurrence gives way to it. The list ends sorted by (start, end) with its
// UTF-16 offsets rewritten. A form too long to compile is skipped; a search
// that hits a limit of the pattern engine is an error (a name would stay
// readable), and the list is then left in an unspecified order.
std::expected<void, text::RegexError> propagate_named_entities(std::string_view text, std::vector<DetectedSpan>& spans);

}  // namespace quorvel::core::postprocess
