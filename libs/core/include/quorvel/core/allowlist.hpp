// The allowlist: findings that must stay readable are removed between
// finishing the candidates and merging them.
//
//   candidates = allowlist::filter_allowlist(text, &config,
//                                            config.has_validator("medical_eponyms"),
//                                            std::move(candidates));
//   if (allowlist::is_medical_eponym("Maladie de Parkinson")) ...   // true
//
// Two rules: a protected term of the pack (or of the user) never removes an
// identifier of a structured kind but removes any other finding it equals;
// and, when the pack enables "medical_eponyms", names of diseases, signs and
// scores named after people (Parkinson, Crohn's, Guillain-Barré) found as
// person, employer, organisation or other personal data are dropped.
// Pinned and manual candidates always pass.
#pragma once

#include <quorvel/core/types.hpp>
#include <quorvel/text/unicode.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvel::core::allowlist {

// NFD, marks dropped, full lower case: the one folding rule of the engine.
using quorvel::text::fold_ascii;

// The candidates that pass, in input order, unchanged. `config` may be null.
std::vector<RawCandidate> filter_allowlist(std::string_view text, const packs::MergedPackConfig* config,
                                           bool medical_eponyms, std::vector<RawCandidate> candidates);

// True when the folded, trimmed text is an eponym, or one of its words is.
bool is_medical_eponym(std::string_view text);

// text[start, end) widened to whole characters and then outward over word
// characters (alphabetic, numeric or '-'): the word(s) the span touches.
std::string_view expand_to_word_bounds(std::string_view text, std::uint64_t start, std::uint64_t end);

}  // namespace quorvel::core::allowlist
