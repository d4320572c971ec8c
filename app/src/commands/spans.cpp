// Span editing: switching a finding off and on, adding findings from a
// selection of the page, and changing a finding's kind. Each edit holds the
// vault lock for its whole run and re-renders the clean text.
#include "context.hpp"
#include "records.hpp"
#include "span_edits.hpp"

#include <quorvel/base/uuid.hpp>
#include <quorvel/core/types_json.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/vault/alias_key.hpp>

#include <algorithm>

namespace quorvel::app::commands {

// The brackets are added here. The manual edits below store this tag as the replacement of the
// span.
std::string default_tag_for_kind(core::EntityKind kind) {
  return "[" + std::string(quorvel::vault::default_placeholder_prefix(kind)) + "]";
}

// Walks the text one character at a time, counting UTF-16 units beside bytes. In "aé😀b" offset 2
// gives byte 3, offset 4 gives byte 7 and offset 5 the end, 8; offset 3 lies inside the emoji,
// where the count jumps from 2 to 4, and gives none. The text must be valid UTF-8, as lengths are
// read from lead bytes alone.
std::optional<std::uint64_t> utf16_to_byte_offset(std::string_view text, std::uint64_t offset) {
  if (offset == 0) return 0;
  std::uint64_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (units == offset) return i;
    if (units > offset) return std::nullopt;
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Characters of four UTF-8 bytes lie above U+FFFF and take a surrogate pair; all shorter ones
    // take one unit.
    units += length == 4 ? 2 : 1;
    i += length;
  }
  // The loop tests an offset only before a character, so the end of the text needs this test of
  // its own.
  if (units == offset) return text.size();
  return std::nullopt;
}

namespace {

// Compares the parsed 16 bytes, not the text of the ids. The index it returns holds only until the
// list is next changed, so callers use it under the same vault lock.
std::optional<std::size_t> find_span(const std::vector<core::DetectedSpan>& spans,
                                     const std::array<std::uint8_t, 16>& id) {
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (parse_uuid(spans[i].id) == id) return i;
  }
  return std::nullopt;
}

// The last step of each edit: the clean text is derived from the spans, so it must be rebuilt
// before the response is read from the vault. The caller must hold the vault lock.
CommandResultValue rebuilt_response(quorvel::vault::SessionVault& vault) {
  vault.rebuild_clean_text();
  return span_update_response_json(vault);
}

}  // namespace

CommandResultValue toggle_span(Ctx& ctx, const ArgReader& args) {
  auto id = args.uuid("spanId");
  if (!id) return std::unexpected(id.error());
  auto vault = ctx.state.vault->lock();
  if (!vault) return std::unexpected(std::string(kVaultLockPoisoned));
  auto& spans = (*vault)->spans();
  auto index = find_span(spans, *id);
  if (!index) return std::unexpected(std::string("Span not found"));
  // The span stays in the list when switched off, which is what lets a second call bring it back.
  spans[*index].active = !spans[*index].active;
  return rebuilt_response(**vault);
}

// The kind is read and checked before the vault is locked, so a bad one changes nothing. Risk and
// replacement depend on the kind and are reset with it; a replacement the span had before is lost.
CommandResultValue update_span_kind(Ctx& ctx, const ArgReader& args) {
  auto id = args.uuid("spanId");
  if (!id) return std::unexpected(id.error());
  auto kind_value = args.required("kind");
  if (!kind_value) return std::unexpected(kind_value.error());
  auto kind = core::entity_kind_from_json(**kind_value);
  if (!kind) return std::unexpected(args.error("kind", kind.error()));
  auto vault = ctx.state.vault->lock();
  if (!vault) return std::unexpected(std::string(kVaultLockPoisoned));
  auto& spans = (*vault)->spans();
  auto index = find_span(spans, *id);
  if (!index) return std::unexpected(std::string("Span not found"));
  core::DetectedSpan& span = spans[*index];
  span.kind = *kind;
  span.risk = core::default_risk(*kind);
  span.replacement = default_tag_for_kind(*kind);
  // Choosing a kind also switches on a finding that was off.
  span.active = true;
  return rebuilt_response(**vault);
}

// The selection arrives in UTF-16 units, while the search and the overlap tests work on bytes, so
// both ends are converted against the vault's text under the lock that also covers the edit.
CommandResultValue add_manual_span(Ctx& ctx, const ArgReader& args) {
  auto req = args.required("req");
  if (!req) return std::unexpected(req.error());
  auto fields = args.record("req", *req);  // kAddManualSpanRequest (requests.hpp)
  if (!fields) return std::unexpected(fields.error());
  auto start = fields->as("startUtf16", json_to_u64);
  if (!start) return std::unexpected(args.error(start.error()));
  auto end = fields->as("endUtf16", json_to_u64);
  if (!end) return std::unexpected(args.error(end.error()));
  auto kind_given = fields->optional_as("kind", core::entity_kind_from_json);
  if (!kind_given) return std::unexpected(args.error(kind_given.error()));
  const core::EntityKind kind = kind_given->value_or(core::EntityKind::OtherPii);
  auto apply_given = fields->optional_as("applyToMatches", json_to_bool);
  if (!apply_given) return std::unexpected(args.error(apply_given.error()));
  const bool apply_to_matches = apply_given->value_or(false);

  // An empty selection is refused too: start 4 and end 4 covers nothing.
  if (*start >= *end) return std::unexpected(std::string("Invalid selection range"));
  auto vault = ctx.state.vault->lock();
  if (!vault) return std::unexpected(std::string(kVaultLockPoisoned));
  const std::string_view source = (*vault)->source_text();
  auto start_byte = utf16_to_byte_offset(source, *start);
  if (!start_byte) return std::unexpected(std::string("Invalid UTF-16 start offset"));
  auto end_byte = utf16_to_byte_offset(source, *end);
  if (!end_byte) return std::unexpected(std::string("Invalid UTF-16 end offset"));

  const std::string tag = default_tag_for_kind(kind);
  auto ranges = manual_span_candidates(source, *start_byte, *end_byte, apply_to_matches);
  add_manual_spans((*vault)->spans(), source, ranges, kind, tag);
  return rebuilt_response(**vault);
}

// Needs start and end to be byte offsets within the source with start not after end;
// add_manual_span gets them from utf16_to_byte_offset.
std::vector<ByteRange> manual_span_candidates(std::string_view source, std::uint64_t start, std::uint64_t end,
                                              bool apply_to_matches) {
  std::vector<ByteRange> ranges{{start, end}};
  const std::string_view selected = source.substr(start, end - start);
  // The trimmed length decides, but the search uses the selection with its spaces. Selecting " a "
  // gives one range only, and this test also keeps an empty text out of the loop, where it would
  // never advance.
  if (!apply_to_matches || text::trim_white_space(selected).size() <= 1) return ranges;
  std::size_t from = 0;
  while (from <= source.size()) {
    std::size_t at = source.find(selected, from);
    if (at == std::string_view::npos) break;
    // Matches are counted from the start of the text, so one may overlap the selection. With bytes
    // 1 to 3 of "aaa" selected the list is {1,3}, {0,2}; add_manual_spans drops the second once
    // the first is in, which is why the selection comes first.
    if (at != start) ranges.push_back({at, at + selected.size()});
    from = at + selected.size();
  }
  return ranges;
}

void add_manual_spans(std::vector<core::DetectedSpan>& spans, std::string_view source,
                      const std::vector<ByteRange>& ranges, core::EntityKind kind, const std::string& tag) {
  auto overlaps = [](const core::DetectedSpan& s, const ByteRange& r) {
    // Ends are exclusive, so spans that only touch do not overlap: 0 to 3 and 3 to 5 can both
    // stay.
    return s.start_byte < r.end && r.start < s.end_byte;
  };
  for (const ByteRange& range : ranges) {
    // Each added span is active, so it also blocks later ranges of the same call.
    bool blocked = std::any_of(spans.begin(), spans.end(),
                               [&](const core::DetectedSpan& s) { return s.active && overlaps(s, range); });
    if (blocked) continue;
    // Only inactive spans can be hit here, since an active overlap has already skipped the range.
    std::erase_if(spans, [&](const core::DetectedSpan& s) { return overlaps(s, range); });
    core::DetectedSpan span;
    span.id = new_uuid_v4();
    span.start_byte = range.start;
    span.end_byte = range.end;
    span.start_utf16 = core::byte_to_utf16_offset(source, range.start);
    span.end_utf16 = core::byte_to_utf16_offset(source, range.end);
    span.kind = kind;
    span.risk = core::default_risk(kind);
    span.source = core::SpanSource::Manual;
    span.confidence = 1.0f;
    span.replacement = tag;
    span.active = true;
    spans.push_back(std::move(span));
  }
  if (spans.size() >= 2) {
    std::stable_sort(spans.begin(), spans.end(), [](const core::DetectedSpan& a, const core::DetectedSpan& b) {
      return std::pair(a.start_byte, a.end_byte) < std::pair(b.start_byte, b.end_byte);
    });
  }
}

}  // namespace quorvel::app::commands
