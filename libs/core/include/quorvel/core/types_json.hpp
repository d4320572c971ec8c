// JSON forms of the detection types, as the command layer, the settings file
// and the web UI read and write them. Kept apart from types.hpp because the
// JSON header is heavy.
//
//   Json j = detected_span_json(span);            // fixed key order
//   write_detected_span(writer, span);            // the same, straight to text
//   auto kind = entity_kind_from_json(args["kind"]);
//   if (!kind) return std::unexpected(kind.error());   // names the bad value
//
// Reading is exact (case included) and also accepts the one-key object form
// {"NISS": null}. The to_json overloads let nlohmann write the types directly
// (Json j = EntityKind::Niss;); reading goes through the *_from_json
// functions, which return errors as values instead of throwing.
#pragma once

#include <quorvel/base/json.hpp>
#include <quorvel/base/json_writer.hpp>
#include <quorvel/core/types.hpp>

#include <expected>
#include <string>

namespace quorvel::core {

Json entity_kind_json(EntityKind kind);
std::expected<EntityKind, std::string> entity_kind_from_json(const Json& value);

Json clinical_date_mode_json(ClinicalDateMode mode);
std::expected<ClinicalDateMode, std::string> clinical_date_mode_from_json(const Json& value);

Json risk_tier_json(RiskTier risk);
Json span_source_json(SpanSource source);

// {"id","startByte","endByte","startUtf16","endUtf16","kind","risk","source",
//  "confidence","replacement","active"} in this order; confidence in the
// shortest form of the 32-bit float (0.95, 1.0), null when not finite.
Json detected_span_json(const DetectedSpan& span);
// The same record written to `out`: byte for byte what dump_json of
// detected_span_json gives.
void write_detected_span(JsonWriter& out, const DetectedSpan& span);

inline void to_json(Json& j, EntityKind kind) { j = entity_kind_json(kind); }
inline void to_json(Json& j, ClinicalDateMode mode) { j = clinical_date_mode_json(mode); }
inline void to_json(Json& j, RiskTier risk) { j = risk_tier_json(risk); }
inline void to_json(Json& j, SpanSource source) { j = span_source_json(source); }
inline void to_json(Json& j, const DetectedSpan& span) { j = detected_span_json(span); }

}  // namespace quorvel::core
