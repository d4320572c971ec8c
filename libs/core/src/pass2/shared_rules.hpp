// Rules both engines apply to what their models find.
#pragma once

#include <quorvel/core/types.hpp>

#include <optional>
#include <span>
#include <string_view>

namespace quorvel::core::pass2 {

// The four numeric date layouts, tried in order over the whole trimmed text.
std::optional<CalendarDate> parse_loose_date(std::string_view text);

// HOSPITAL when the lower-cased span text holds a hospital word ("chu ",
// "clinique", "ziekenhuis", ...), else EMPLOYER.
EntityKind organization_kind(std::string_view span_text);

// The value of the first key of `keys` present in the pack's neural labels.
std::optional<float> pack_threshold(const packs::MergedPackConfig& pack, std::span<const std::string_view> keys);

// The pack's "DobAge" prefix is "DOB": birth dates then take the tagger's
// tag rather than an age bracket.
bool pack_tags_birth_dates(const packs::MergedPackConfig& pack);

}  // namespace quorvel::core::pass2
