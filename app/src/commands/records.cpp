/*
 * Turns the vault's session and the active domain into the JSON records that commands return or
 * broadcast. The builders only read what they are given and take no lock, so a caller passing a
 * shared vault must keep its lock until the builder returns. The scrub record has two builders,
 * one making a Json value and one writing text directly, so a key added, renamed or moved in one
 * must change in the other too.
 */
#include "records.hpp"

#include <quorvel/base/json_writer.hpp>
#include <quorvel/core/types_json.hpp>

namespace quorvel::app::commands {

namespace {

Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// Inactive spans stay in the array; only the counts in span_update_response_json skip them.
Json spans_json(const quorvel::vault::SessionVault& vault) {
  Json spans = Json::array();
  for (const core::DetectedSpan& span : vault.spans()) spans.push_back(core::detected_span_json(span));
  return spans;
}

}  // namespace

Json active_domain_json(const ActiveDomainState& domain) {
  Json j = Json::object();
  j["primaryPack"] = domain.primary_pack;
  j["activePreset"] = optional_text(domain.active_preset);
  j["autoMode"] = domain.auto_mode;
  j["autoDetectedPack"] = optional_text(domain.auto_detected_pack);
  return j;
}

// Both counts come from the vault's own counters, not from a pass over the spans as in
// span_update_response_json.
Json scrub_session_response_json(const quorvel::vault::SessionVault& vault, const ActiveDomainState& domain,
                                 bool ocr_used, std::optional<std::uint64_t> page_count) {
  Json stats = Json::object();
  stats["pass1Ms"] = vault.pass1_ms();
  stats["pass2Ms"] = vault.pass2_ms();
  stats["directCount"] = vault.direct_count();
  stats["indirectCount"] = vault.indirect_count();
  stats["ocrUsed"] = ocr_used;
  // Only an empty optional gives null; a count of 0 is written as 0.
  stats["pageCount"] = page_count ? Json(*page_count) : Json(nullptr);

  Json j = Json::object();
  j["originalText"] = std::string(vault.source_text());
  j["cleanText"] = std::string(vault.clean_text());
  j["spans"] = spans_json(vault);
  j["stats"] = std::move(stats);
  j["activeDomain"] = active_domain_json(domain);
  return j;
}

Json span_update_response_json(const quorvel::vault::SessionVault& vault) {
  std::uint64_t direct = 0;
  std::uint64_t indirect = 0;
  // Every tier other than Direct counts as indirect. With one active Direct span, one active span
  // of another tier and one inactive Direct span, the counts are 1 and 1 while "spans" lists
  // three.
  for (const core::DetectedSpan& span : vault.spans()) {
    if (!span.active) continue;
    (span.risk == core::RiskTier::Direct ? direct : indirect) += 1;
  }
  Json j = Json::object();
  j["cleanText"] = std::string(vault.clean_text());
  j["spans"] = spans_json(vault);
  j["directCount"] = direct;
  j["indirectCount"] = indirect;
  return j;
}

std::string scrub_session_response_text(const quorvel::vault::SessionVault& vault, const ActiveDomainState& domain,
                                        bool ocr_used, std::optional<std::uint64_t> page_count) {
  const std::string_view source = vault.source_text();
  const std::string_view clean = vault.clean_text();
  JsonWriter j;
  // A size estimate: 10000 bytes of source, 9000 of clean text and 50 spans reserve 10000 + 9000 +
  // 11000 + 400 = 30400 bytes. Escaped quotes and line breaks take extra room that is not counted.
  j.reserve(source.size() + clean.size() + 220 * vault.spans().size() + 400);
  j.object_begin();
  j.key("originalText").string(source);
  j.key("cleanText").string(clean);
  j.key("spans").array_begin();
  for (const core::DetectedSpan& span : vault.spans()) core::write_detected_span(j, span);
  j.array_end();
  j.key("stats").object_begin();
  j.key("pass1Ms").number(vault.pass1_ms());
  j.key("pass2Ms").number(vault.pass2_ms());
  j.key("directCount").number(vault.direct_count());
  j.key("indirectCount").number(vault.indirect_count());
  j.key("ocrUsed").boolean(ocr_used);
  j.key("pageCount").optional_number(page_count);
  j.object_end();
  j.key("activeDomain").object_begin();
  j.key("primaryPack").string(domain.primary_pack);
  j.key("activePreset").optional_string(domain.active_preset);
  j.key("autoMode").boolean(domain.auto_mode);
  j.key("autoDetectedPack").optional_string(domain.auto_detected_pack);
  j.object_end();
  j.object_end();
  return j.take();
}

// A null ocrUsed means not known yet, which differs from false: the file scrubs send
// "extracting_pdf" with both values null and fill them in with "pdf_extracted".
Json progress_json(std::string_view stage, std::optional<std::uint64_t> page_count, std::optional<bool> ocr_used) {
  Json j = Json::object();
  j["stage"] = std::string(stage);
  j["pageCount"] = page_count ? Json(*page_count) : Json(nullptr);
  j["ocrUsed"] = ocr_used ? Json(*ocr_used) : Json(nullptr);
  return j;
}

}  // namespace quorvel::app::commands
