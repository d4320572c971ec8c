// The pieces of the span edits that work on plain values (tested on their own).
#pragma once

#include <quorvel/core/types.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::app::commands {

// "[" + the kind's default placeholder prefix + "]", never numbered:
// "[PATIENT]", "[AGE]", "[REDACTED]".
std::string default_tag_for_kind(core::EntityKind kind);

// The byte offset of a UTF-16 offset into `text`: 0 maps to 0; otherwise
// the offset must fall on a character boundary within the text (the end of
// the text included). None for an empty text, an offset past the end or one
// between the halves of a surrogate pair.
std::optional<std::uint64_t> utf16_to_byte_offset(std::string_view text, std::uint64_t offset);

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The selection first, then (with `apply_to_matches` and a selection longer
// than one byte once trimmed) every other non-overlapping exact occurrence
// of the selected bytes, left to right.
std::vector<ByteRange> manual_span_candidates(std::string_view source, std::uint64_t start, std::uint64_t end,
                                              bool apply_to_matches);

// Adds one manual span per range that no active span overlaps (replacing
// the inactive spans it overlaps), then sorts stably by (start, end).
void add_manual_spans(std::vector<core::DetectedSpan>& spans, std::string_view source,
                      const std::vector<ByteRange>& ranges, core::EntityKind kind, const std::string& tag);

}  // namespace quorvel::app::commands
