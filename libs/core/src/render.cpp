/*
 * Turns merged detection candidates into tagged spans, then rewrites the text with those tags.
 * Tagging walks the sorted candidates twice: the first pass registers names in a TagAllocator, the
 * second asks it for each span's replacement, so an early mention can match a name introduced
 * later. Rendering is a separate step that works from the spans alone, so spans changed in between
 * are taken into account. Neither function modifies the input text.
 */
#include <quorvel/core/render.hpp>
#include <quorvel/core/tagger.hpp>

#include <quorvel/text/split.hpp>

#include <quorvel/base/uuid.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <unordered_set>

namespace quorvel::core::tagger {
namespace {

// Clamps the range to the text, so substr cannot throw: in a 10-byte text, 8 to 14 gives bytes 8
// to 10, and a start of 12 gives an empty mention.
std::string_view mention_of(std::string_view text, const RawCandidate& c) {
  const std::size_t s = std::min<std::uint64_t>(c.start, text.size());
  const std::size_t e = std::clamp<std::uint64_t>(c.end, s, text.size());
  return text.substr(s, e - s);
}

// The words are copied into the set because callers pass a temporary string.
void add_long_words(std::string_view s, std::unordered_set<std::string>& out) {
  for (std::string_view w : text::split_white_space(s))
    if (w.size() >= 3) out.emplace(w);
}

}  // namespace

std::vector<DetectedSpan> assign_tags_with_pack(std::string_view text, std::vector<RawCandidate> candidates,
                                                const packs::MergedPackConfig* config) {
  // Numbers are handed out in list order, so sorting makes them follow reading order.
  std::stable_sort(candidates.begin(), candidates.end(), [](const RawCandidate& a, const RawCandidate& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });

  TagAllocator tags;
  std::unordered_set<std::string> other_person_tokens;
  for (const RawCandidate& c : candidates) {
    const std::string_view mention = mention_of(text, c);
    switch (c.kind) {
      case EntityKind::PatientName:
        tags.register_patient_tokens(mention);
        break;
      case EntityKind::DoctorName: {
        const std::string key = surname_token(mention);
        // A known surname keeps its first tag, and the counter does not advance for repeats.
        if (!key.empty() && !tags.has_doctor(key))
          tags.allocate_doctor(key, c.label ? std::string_view(*c.label) : "DOCTOR");
        break;
      }
      case EntityKind::StudentName:
        tags.register_student(mention, config);
        break;
      case EntityKind::GuardianName:
        add_long_words(strip_honorific(mention), other_person_tokens);
        break;
      case EntityKind::TeacherName:
        tags.register_teacher(mention, config);
        add_long_words(strip_honorific(mention), other_person_tokens);
        break;
      default:
        break;
    }
  }
  // Runs after the loop, since a student may be listed after the guardian or teacher who shares
  // the name.
  for (const std::string& token : other_person_tokens) tags.mark_ambiguous_if_student(token);

  std::vector<DetectedSpan> spans;
  spans.reserve(candidates.size());
  Utf16Cursor cursor(text);
  for (const RawCandidate& c : candidates) {
    DetectedSpan span;
    span.replacement = tags.tag_for(mention_of(text, c), c, config);
    span.start_utf16 = cursor.offset(c.start);
    span.end_utf16 = cursor.offset(c.end);
    span.id = new_uuid_v4();
    span.start_byte = c.start;
    span.end_byte = c.end;
    span.kind = c.kind;
    span.risk = c.risk;
    span.source = c.source;
    span.confidence = c.confidence;
    span.active = true;
    spans.push_back(std::move(span));
  }
  return spans;
}

std::string render_clean_text(std::string_view text, std::span<const DetectedSpan> spans) {
  struct Piece {
    std::size_t start, end;
    const std::string* replacement;
  };
  std::vector<Piece> active;
  active.reserve(spans.size());
  for (const DetectedSpan& s : spans) {
    if (!s.active || s.end_byte > text.size() || s.start_byte > s.end_byte) continue;
    // Offsets from outside the engine may fall inside a character: cover it whole.
    const std::size_t start = text::floor_char_boundary(text, static_cast<std::size_t>(s.start_byte));
    const std::size_t end = text::ceil_char_boundary(text, static_cast<std::size_t>(s.end_byte));
    active.push_back({start, end, &s.replacement});
  }
  std::stable_sort(active.begin(), active.end(), [](const Piece& a, const Piece& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });

  std::string out;
  out.reserve(text.size());
  std::size_t p = 0;
  for (const Piece& piece : active) {
    // p is the first source byte not yet written or hidden. With spans 0 to 5 and 3 to 8, the
    // first moves p to 5, the second adds its replacement and moves p to 8, and a span 1 to 4
    // would add nothing.
    if (piece.start >= p) {
      out.append(text.substr(p, piece.start - p));
      out.append(*piece.replacement);
      p = piece.end;
    } else if (piece.end > p) {
      // Reaches past a span already replaced: its remaining bytes are hidden too.
      out.append(*piece.replacement);
      p = piece.end;
    }
  }
  out.append(text.substr(p));
  return out;
}

}  // namespace quorvel::core::tagger
