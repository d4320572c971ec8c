#include "records.hpp"

#include <quorvel/core/types_json.hpp>
#include <quorvel/text/utf8.hpp>

#include <charconv>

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

namespace {

// Compact JSON output as nlohmann writes it: UTF-8 kept, the two-character
// escapes for quote, backslash and \b \f \n \r \t, \u00XX for other
// control characters.
class JsonText {
 public:
  explicit JsonText(std::size_t reserve) { out_.reserve(reserve); }
  JsonText& raw(std::string_view s) {
    out_ += s;
    return *this;
  }
  JsonText& key(std::string_view k) {
    out_ += '"';
    out_ += k;
    out_ += "\":";
    return *this;
  }
  JsonText& string(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.append(s.data() + plain, i - plain);
      plain = i + 1;
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0xF];
      }
    }
    out_.append(s.data() + plain, s.size() - plain);
    out_ += '"';
    return *this;
  }
  JsonText& number(std::uint64_t n) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, end);
    return *this;
  }
  JsonText& boolean(bool b) { return raw(b ? "true" : "false"); }
  JsonText& optional_number(std::optional<std::uint64_t> n) { return n ? number(*n) : raw("null"); }
  JsonText& optional_string(const std::optional<std::string>& s) { return s ? string(*s) : raw("null"); }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

}  // namespace

std::string scrub_session_response_text(const quorvel::vault::SessionVault& vault, const ActiveDomainState& domain,
                                        bool ocr_used, std::optional<std::uint64_t> page_count) {
  const std::string_view source = vault.source_text();
  const std::string_view clean = vault.clean_text();
  // Text that is not UTF-8 takes the library's road, which refuses it.
  if (!text::is_valid_utf8(source) || !text::is_valid_utf8(clean)) {
    return dump_json(scrub_session_response_json(vault, domain, ocr_used, page_count));
  }
  JsonText j(source.size() + clean.size() + 220 * vault.spans().size() + 400);
  j.raw("{").key("originalText").string(source).raw(",").key("cleanText").string(clean).raw(",").key("spans").raw("[");
  bool first = true;
  for (const core::DetectedSpan& span : vault.spans()) {
    if (!first) j.raw(",");
    first = false;
    if (!text::is_valid_utf8(span.replacement)) return dump_json(scrub_session_response_json(vault, domain, ocr_used, page_count));
    j.raw("{").key("id").string(span.id);
    j.raw(",").key("startByte").number(span.start_byte);
    j.raw(",").key("endByte").number(span.end_byte);
    j.raw(",").key("startUtf16").number(span.start_utf16);
    j.raw(",").key("endUtf16").number(span.end_utf16);
    j.raw(",").key("kind").string(core::entity_kind_name(span.kind));
    j.raw(",").key("risk").string(core::risk_tier_name(span.risk));
    j.raw(",").key("source").string(core::span_source_name(span.source));
    j.raw(",").key("confidence").raw(dump_json(confidence_json(span.confidence)));
    j.raw(",").key("replacement").string(span.replacement);
    j.raw(",").key("active").boolean(span.active).raw("}");
  }
  j.raw("],").key("stats").raw("{").key("pass1Ms").number(vault.pass1_ms());
  j.raw(",").key("pass2Ms").number(vault.pass2_ms());
  j.raw(",").key("directCount").number(vault.direct_count());
  j.raw(",").key("indirectCount").number(vault.indirect_count());
  j.raw(",").key("ocrUsed").boolean(ocr_used);
  j.raw(",").key("pageCount").optional_number(page_count).raw("},");
  j.key("activeDomain").raw("{").key("primaryPack").string(domain.primary_pack);
  j.raw(",").key("activePreset").optional_string(domain.active_preset);
  j.raw(",").key("autoMode").boolean(domain.auto_mode);
  j.raw(",").key("autoDetectedPack").optional_string(domain.auto_detected_pack).raw("}}");
  return j.take();
}

Json progress_json(std::string_view stage, std::optional<std::uint64_t> page_count, std::optional<bool> ocr_used) {
  Json j = Json::object();
  j["stage"] = std::string(stage);
  j["pageCount"] = page_count ? Json(*page_count) : Json(nullptr);
  j["ocrUsed"] = ocr_used ? Json(*ocr_used) : Json(nullptr);
  return j;
}

}  // namespace quorvel::app::commands
