#include "pass2/shared_rules.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <array>

namespace quorvel::core::pass2 {

std::optional<CalendarDate> parse_loose_date(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end) {
    const auto d = text::decode_utf8(text, start);
    if (!text::is_white_space(d.cp)) break;
    start += d.size;
  }
  while (end > start) {
    const auto d = text::decode_utf8_before(text, end);
    if (!text::is_white_space(d.cp)) break;
    end -= d.size;
  }
  const std::string_view trimmed = text.substr(start, end - start);
  for (DateLayout layout : {DateLayout::DayMonthYearSlash, DateLayout::DayMonthYearDash, DateLayout::DayMonthYearDot,
                            DateLayout::YearMonthDayDash}) {
    if (auto date = parse_date_layout(trimmed, layout)) return date;
  }
  return std::nullopt;
}

EntityKind organization_kind(std::string_view span_text) {
  static constexpr std::array<std::string_view, 11> kHospitalWords = {
      "chu ", "chr ", "uz ", "az ", "hopital", "hôpital", "clinique", "ziekenhuis", "labo", "synlab", "medilab"};
  const std::string lower = text::to_lower(span_text);
  for (std::string_view word : kHospitalWords) {
    if (lower.find(word) != std::string::npos) return EntityKind::Hospital;
  }
  return EntityKind::Employer;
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

}  // namespace quorvel::core::pass2
