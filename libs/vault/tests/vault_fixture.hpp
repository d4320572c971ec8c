// Builds scrub results by hand: a text made of mentions, one span per
// mention, so allocation tests read as lists of (text, kind).
#pragma once

#include <quorvel/core/scrub.hpp>
#include <quorvel/text/utf8.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::vault::testing {

struct Mention {
  std::string text;
  core::EntityKind kind = core::EntityKind::PersonName;
  bool active = true;
};

inline core::DetectedSpan make_span(std::string_view text, std::uint64_t start, std::uint64_t end,
                                    core::EntityKind kind, bool active = true) {
  core::DetectedSpan s;
  s.id = "span-" + std::to_string(start) + "-" + std::to_string(end);
  s.start_byte = start;
  s.end_byte = end;
  s.start_utf16 = core::byte_to_utf16_offset(text, start);
  s.end_utf16 = core::byte_to_utf16_offset(text, end);
  s.kind = kind;
  s.replacement = "[ENGINE_TAG]";
  s.active = active;
  return s;
}

// "<m0> ; <m1> ; ..." with one span over each mention, in text order.
inline core::ScrubResult result_of(const std::vector<Mention>& mentions) {
  core::ScrubResult r;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const Mention& m : mentions) {
    if (!r.original_text.empty()) r.original_text += " ; ";
    ranges.emplace_back(r.original_text.size(), r.original_text.size() + m.text.size());
    r.original_text += m.text;
  }
  for (std::size_t i = 0; i < mentions.size(); ++i) {
    r.spans.push_back(
        make_span(r.original_text, ranges[i].first, ranges[i].second, mentions[i].kind, mentions[i].active));
  }
  r.clean_text = "engine clean text";
  return r;
}

}  // namespace quorvel::vault::testing
