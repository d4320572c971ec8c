/*
 * Holds the rules that turn a found span or a pack's settings into a kind, a date or a threshold.
 * `apply_pack_rules` joins the pack rules: it asks its callback for the label keys of each
 * finding's kind and looks them up with `pack_threshold`.
 */
#include "pass2/shared_rules.hpp"

#include <quorvel/text/split.hpp>
#include <quorvel/text/unicode.hpp>

#include <array>

namespace quorvel::core::pass2 {

std::optional<CalendarDate> parse_loose_date(std::string_view text) {
  const std::string_view trimmed = text::trim_white_space(text);
  for (DateLayout layout : {DateLayout::DayMonthYearSlash, DateLayout::DayMonthYearDash, DateLayout::DayMonthYearDot,
                            DateLayout::YearMonthDayDash}) {
    if (auto date = parse_date_layout(trimmed, layout)) return date;
  }
  return std::nullopt;
}

EntityKind organization_kind(std::string_view span_text) {
  // The trailing blank keeps a short word from matching the start of a longer one: "chr " is not
  // found in "christian". "labo" has none and so covers "laboratoire" too.
  static constexpr std::array<std::string_view, 11> kHospitalWords = {
      "chu ", "chr ", "uz ", "az ", "hopital", "hôpital", "clinique", "ziekenhuis", "labo", "synlab", "medilab"};
  const std::string lower = text::to_lower(span_text);
  for (std::string_view word : kHospitalWords) {
    if (lower.find(word) != std::string::npos) return EntityKind::Hospital;
  }
  return EntityKind::Employer;
}

// The order of keys is their priority, as `pack_threshold` stops at the first one present:
// "hospital" wins over "organization". The spans point at static arrays and stay valid.
std::span<const std::string_view> shared_threshold_keys(EntityKind kind) {
  static constexpr std::string_view kAddress[] = {"address", "street address"};
  static constexpr std::string_view kLocation[] = {"location"};
  static constexpr std::string_view kHospital[] = {"hospital", "organization"};
  static constexpr std::string_view kBirth[] = {"date_of_birth", "date of birth"};
  switch (kind) {
    case EntityKind::Address: return kAddress;
    case EntityKind::Municipality: return kLocation;
    case EntityKind::Hospital: return kHospital;
    case EntityKind::DobAge: return kBirth;
    default: return {};
  }
}

std::optional<float> pack_threshold(const packs::MergedPackConfig& pack, std::span<const std::string_view> keys) {
  for (std::string_view key : keys) {
    if (auto it = pack.ner_labels.find(key); it != pack.ner_labels.end()) return it->second;
  }
  return std::nullopt;
}

bool pack_tags_birth_dates(const packs::MergedPackConfig& pack) {
  return pack.placeholder_prefix("DobAge", "AGE") == "DOB";
}

void apply_pack_rules(std::vector<RawCandidate>& found, const packs::MergedPackConfig& pack,
                      std::span<const std::string_view> (*threshold_keys)(EntityKind)) {
  const bool tag_birth_dates = pack_tags_birth_dates(pack);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    RawCandidate& c = found[i];
    if (c.kind == EntityKind::DobAge && tag_birth_dates) c.replacement.reset();
    const auto threshold = pack_threshold(pack, threshold_keys(c.kind));
    // A score equal to the threshold stays, and a NaN score is dropped, which a plain `<` would
    // not do. Without a threshold the finding stays whatever its score.
    if (threshold && !(c.confidence >= *threshold)) continue;
    // Survivors move down over dropped entries and keep their order; the test avoids moving an
    // element onto itself.
    if (kept != i) found[kept] = std::move(c);
    ++kept;
  }
  found.resize(kept);
}

}  // namespace quorvel::core::pass2
