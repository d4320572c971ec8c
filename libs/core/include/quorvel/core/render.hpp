// The end of the engine: tagged spans from merged candidates, and the clean
// text from a text and its spans.
//
//   std::vector<DetectedSpan> spans = tagger::assign_tags_with_pack(text, std::move(merged), &config);
//   std::string clean = tagger::render_clean_text(text, spans);
//
// render_clean_text is also what the session vault calls whenever its spans
// or placeholders change: only active spans are replaced, the input order of
// the spans does not matter, and text outside them is copied byte for byte.
#pragma once

#include <quorvel/core/types.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::core::tagger {

// One active span per candidate (on character boundaries within the text),
// ordered by start then end, each with a new id, UTF-16 offsets and a tag.
// Patients, doctors, students, guardians and teachers are registered in a
// first pass so that every mention can find them.
std::vector<DetectedSpan> assign_tags_with_pack(std::string_view text, std::vector<RawCandidate> candidates,
                                                const packs::MergedPackConfig* config);

// Every active span replaced by its replacement, in (start, end) order. Where
// an active span reaches past one already replaced, its remaining bytes are
// replaced too (never left in clear); a span inside one already replaced, a
// span that ends beyond the text and a span whose start lies after its end
// are skipped. Offsets inside a character are widened to the whole character.
std::string render_clean_text(std::string_view text, std::span<const DetectedSpan> spans);

}  // namespace quorvel::core::tagger
