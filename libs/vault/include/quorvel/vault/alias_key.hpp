// How the session vault recognises two mentions of the same thing: every
// original is reduced to an alias key, and equal keys share one placeholder.
//
//   normalize_alias(" José  DE la Cruz ")   == "jose de la cruz"
//   strip_honorific("Prof. Dr. Jan Maes")   == "jan maes"
//   strip_honorific("Prof. Dr Jan Maes")    == "dr jan maes"   // one title at most
//
// These rules are the vault's own. The tagger has a similar honorific list
// for its tags; the two differ on purpose and must not be merged.
#pragma once

#include <quorvel/core/types.hpp>

#include <string>
#include <string_view>

namespace quorvel::vault {

// NFD, combining marks dropped, full lower case, white-space runs collapsed
// to one blank and trimmed at both ends.
std::string normalize_alias(std::string_view text);

// normalize_alias, then at most one leading title ("dr. ", "mevrouw ",
// "richter " ...) removed, first match in a fixed order wins.
std::string strip_honorific(std::string_view text);

// Kinds that name a person: their keys lose the honorific and take part in
// surname linking ("Maes" after "Jan Maes").
bool is_person_like(core::EntityKind kind) noexcept;

// The prefix of the kind's placeholders when the pack does not map it
// ("PATIENT", "AGE" for DOB_AGE, "ORG" for ORGANIZATION ...).
std::string_view default_placeholder_prefix(core::EntityKind kind) noexcept;

// The alias key of an original of this kind: strip_honorific for
// person-like kinds, normalize_alias for the others.
std::string alias_key(std::string_view original, core::EntityKind kind);

}  // namespace quorvel::vault
