#include "records.hpp"

#include <quorvel/core/types_json.hpp>

namespace quorvel::app::commands {

namespace {

Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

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

Json scrub_session_response_json(const quorvel::vault::SessionVault& vault, const ActiveDomainState& domain,
                                 bool ocr_used, std::optional<std::uint64_t> page_count) {
  Json stats = Json::object();
  stats["pass1Ms"] = vault.pass1_ms();
  stats["pass2Ms"] = vault.pass2_ms();
  stats["directCount"] = vault.direct_count();
  stats["indirectCount"] = vault.indirect_count();
  stats["ocrUsed"] = ocr_used;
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

Json progress_json(std::string_view stage, std::optional<std::uint64_t> page_count, std::optional<bool> ocr_used) {
  Json j = Json::object();
  j["stage"] = std::string(stage);
  j["pageCount"] = page_count ? Json(*page_count) : Json(nullptr);
  j["ocrUsed"] = ocr_used ? Json(*ocr_used) : Json(nullptr);
  return j;
}

}  // namespace quorvel::app::commands
