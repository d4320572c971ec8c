// Rules both engines apply to what their models find.
#pragma once

#include <quorvel/core/types.hpp>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel::core::pass2 {

// The four numeric date layouts, tried in order over the whole trimmed text.
std::optional<CalendarDate> parse_loose_date(std::string_view text);

// HOSPITAL when the lower-cased span text holds a hospital word ("chu ",
// "clinique", "ziekenhuis", ...), else EMPLOYER.
EntityKind organization_kind(std::string_view span_text);

// The neural-label keys both engines read for the kinds they name alike
// (addresses, places, hospitals, birth dates); empty for any other kind.
std::span<const std::string_view> shared_threshold_keys(EntityKind kind);

// The value of the first key of `keys` present in the pack's neural labels.
std::optional<float> pack_threshold(const packs::MergedPackConfig& pack, std::span<const std::string_view> keys);

// The pack's "DobAge" prefix is "DOB": birth dates then take the tagger's
// tag rather than an age bracket.
bool pack_tags_birth_dates(const packs::MergedPackConfig& pack);

// What a pack does to an engine's findings, in place and in order: birth
// dates lose their age bracket where the pack tags them, and a finding
// scored under the pack's threshold for its kind (the first of
// `threshold_keys(kind)` the pack names) is dropped.
void apply_pack_rules(std::vector<RawCandidate>& found, const packs::MergedPackConfig& pack,
                      std::span<const std::string_view> (*threshold_keys)(EntityKind));

}  // namespace quorvel::core::pass2
