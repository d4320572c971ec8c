/*
 * Builds JSON objects and arrays from the vault's entries and from the result of a restoration.
 * The per-item functions each fill one object, and the list and result functions collect these in
 * the order of their input. Keys appear in the serialized text in the order they are assigned
 * here, so moving an assignment changes output that the tests compare byte for byte.
 */
#include "quorvel/vault/vault_json.hpp"

namespace quorvel::vault {

Json vault_entry_json(const VaultEntryDto& entry) {
  Json j = Json::object();
  j["placeholder"] = entry.placeholder;
  // The JSON value gets its own copy of the original, so it stays valid after the entry is gone.
  j["original"] = std::string(entry.original.view());
  return j;
}

Json vault_entries_json(std::span<const VaultEntryDto> entries) {
  Json j = Json::array();
  for (const VaultEntryDto& e : entries) j.push_back(vault_entry_json(e));
  return j;
}

Json restoration_span_json(const RestorationSpan& span) {
  Json j = Json::object();
  j["startByte"] = span.start_byte;
  j["endByte"] = span.end_byte;
  j["startUtf16"] = span.start_utf16;
  j["endUtf16"] = span.end_utf16;
  j["placeholder"] = span.placeholder;
  j["original"] = std::string(span.original.view());
  return j;
}

Json unknown_placeholder_json(const UnknownPlaceholder& unknown) {
  Json j = Json::object();
  j["placeholder"] = unknown.placeholder;
  j["startByte"] = unknown.start_byte;
  j["endByte"] = unknown.end_byte;
  j["startUtf16"] = unknown.start_utf16;
  j["endUtf16"] = unknown.end_utf16;
  return j;
}

Json rehydrate_result_json(const RehydrateResult& result) {
  Json restorations = Json::array();
  for (const RestorationSpan& s : result.restorations) restorations.push_back(restoration_span_json(s));
  Json unknown = Json::array();
  for (const UnknownPlaceholder& u : result.unknown_placeholders) unknown.push_back(unknown_placeholder_json(u));
  Json j = Json::object();
  j["restoredText"] = std::string(result.restored_text.view());
  j["restorations"] = std::move(restorations);
  j["unknownPlaceholders"] = std::move(unknown);
  return j;
}

}  // namespace quorvel::vault
