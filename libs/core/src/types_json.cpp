/*
 * Converts the core enumerations and detected spans to JSON and reads entity kinds and clinical
 * date modes back. Reading goes through variant_name, which accepts two spellings of a variant,
 * then through the name lookup of the core types; a wrong type or an unknown name comes back as an
 * error string. Spans can be built as a Json value or streamed through a JsonWriter, under the
 * same field names.
 */
#include <quorvel/core/types_json.hpp>

#include <span>

namespace quorvel::core {
namespace {

// Reading errors follow one shape for every enumeration: the offending value
// and the expected names.
std::string unknown_variant(std::string_view value, std::span<const std::string_view> expected) {
  std::string out = "unknown variant `";
  out += value;
  out += "`, expected ";
  // Two names are joined by the word or, as for month_year and relative; any other count becomes a
  // comma-separated list.
  if (expected.size() == 2) {
    out += "`";
    out += expected[0];
    out += "` or `";
    out += expected[1];
    out += "`";
    return out;
  }
  out += "one of ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i > 0) out += ", ";
    out += "`";
    out += expected[i];
    out += "`";
  }
  return out;
}

std::string invalid_type(const Json& value, std::string_view what) {
  return json_invalid_type(value, what, JsonTypeWords::Library);
}

// The name of a variant written as a string or as the one-key object form
// {"NAME": null}.
std::expected<std::string, std::string> variant_name(const Json& value, std::string_view what) {
  if (value.is_string()) return value.get<std::string>();
  // The size test must come before begin() is read, since an empty object has no first entry.
  // {"PATIENT_NAME": null} yields PATIENT_NAME, while a non-null value is a type error.
  if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) return value.begin().key();
  return std::unexpected(invalid_type(value, what));
}

}  // namespace

Json entity_kind_json(EntityKind kind) { return Json(std::string(entity_kind_name(kind))); }

std::expected<EntityKind, std::string> entity_kind_from_json(const Json& value) {
  auto name = variant_name(value, "an entity kind name");
  if (!name) return std::unexpected(name.error());
  if (auto kind = entity_kind_from_name(*name)) return *kind;
  // Built only on failure. The kind's value serves as index, so the list follows table order.
  std::array<std::string_view, kEntityKindCount> names{};
  for (EntityKind k : all_entity_kinds()) names[static_cast<std::size_t>(k)] = entity_kind_name(k);
  return std::unexpected(unknown_variant(*name, names));
}

Json clinical_date_mode_json(ClinicalDateMode mode) { return Json(std::string(clinical_date_mode_name(mode))); }

std::expected<ClinicalDateMode, std::string> clinical_date_mode_from_json(const Json& value) {
  auto name = variant_name(value, "a clinical date mode");
  if (!name) return std::unexpected(name.error());
  if (auto mode = clinical_date_mode_from_name(*name)) return *mode;
  static constexpr std::array<std::string_view, 2> names{"month_year", "relative"};
  return std::unexpected(unknown_variant(*name, names));
}

Json risk_tier_json(RiskTier risk) { return Json(std::string(risk_tier_name(risk))); }
Json span_source_json(SpanSource source) { return Json(std::string(span_source_name(source))); }

Json detected_span_json(const DetectedSpan& span) {
  Json j = Json::object();
  // Keep these field names in step with write_detected_span, which emits the same fields.
  j["id"] = span.id;
  j["startByte"] = span.start_byte;
  j["endByte"] = span.end_byte;
  j["startUtf16"] = span.start_utf16;
  j["endUtf16"] = span.end_utf16;
  j["kind"] = entity_kind_json(span.kind);
  j["risk"] = risk_tier_json(span.risk);
  j["source"] = span_source_json(span.source);
  j["confidence"] = confidence_json(span.confidence);
  j["replacement"] = span.replacement;
  j["active"] = span.active;
  return j;
}

void write_detected_span(JsonWriter& out, const DetectedSpan& span) {
  out.object_begin();
  out.key("id").string(span.id);
  // The braces refuse a narrowing conversion at compile time, should the field's type change.
  out.key("startByte").number(std::uint64_t{span.start_byte});
  out.key("endByte").number(std::uint64_t{span.end_byte});
  out.key("startUtf16").number(std::uint64_t{span.start_utf16});
  out.key("endUtf16").number(std::uint64_t{span.end_utf16});
  out.key("kind").string(entity_kind_name(span.kind));
  out.key("risk").string(risk_tier_name(span.risk));
  out.key("source").string(span_source_name(span.source));
  // Confidence has its own writer call, just as detected_span_json uses a helper for it, rather
  // than going through number.
  out.key("confidence").confidence(span.confidence);
  out.key("replacement").string(span.replacement);
  out.key("active").boolean(span.active);
  out.object_end();
}

}  // namespace quorvel::core
