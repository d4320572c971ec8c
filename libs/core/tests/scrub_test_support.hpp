// Small builders shared by the merger, tagger, repair and scrub tests.
#pragma once

#include <quorvel/core/types.hpp>
#include <quorvel/packs/packs.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvel::core::testing {

// The built-in pack `id` (with `preset` when given), resolved once per call.
inline packs::MergedPackConfig pack(std::string_view id, std::optional<std::string_view> preset = std::nullopt) {
  static const packs::PackRegistry registry = packs::PackRegistry::builtin();
  auto cfg = registry.resolve_merged(id, preset);
  if (!cfg) throw std::runtime_error("test pack must resolve: " + cfg.error().message());
  return *cfg;
}

// The byte range of the n-th occurrence of `needle` in `text`.
struct Range {
  std::uint64_t start, end;
};
inline Range find(std::string_view text, std::string_view needle, int nth = 0) {
  std::size_t pos = text.find(needle);
  for (int i = 0; i < nth && pos != std::string_view::npos; ++i) pos = text.find(needle, pos + 1);
  if (pos == std::string_view::npos) throw std::runtime_error("fixture text lacks " + std::string(needle));
  return {pos, pos + needle.size()};
}

inline RawCandidate candidate(EntityKind kind, std::uint64_t start, std::uint64_t end,
                              SpanSource source = SpanSource::Pass1, float confidence = 1.0f) {
  RawCandidate c;
  c.kind = kind;
  c.start = start;
  c.end = end;
  c.source = source;
  c.confidence = confidence;
  c.risk = default_risk(kind);
  return c;
}

inline RawCandidate over(std::string_view text, std::string_view needle, EntityKind kind,
                         SpanSource source = SpanSource::Pass1, float confidence = 1.0f, int nth = 0) {
  auto r = find(text, needle, nth);
  return candidate(kind, r.start, r.end, source, confidence);
}

inline std::string_view slice(std::string_view text, std::uint64_t start, std::uint64_t end) {
  return text.substr(start, end - start);
}

}  // namespace quorvel::core::testing
