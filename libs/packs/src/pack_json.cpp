/*
 * Turns pack summaries into JSON: the list form calls the single form for each entry, and packs
 * and presets keep the order they arrive in.
 */
#include <quorvel/packs/pack_json.hpp>

namespace quorvel::packs {

Json pack_summary_json(const PackSummary& summary) {
  // Made an array up front, so a pack without presets yields an empty array and not null.
  Json presets = Json::array();
  for (const PackPresetSummary& preset : summary.presets) {
    Json p = Json::object();
    p["id"] = preset.id;
    p["name"] = preset.name;
    p["description"] = preset.description;
    presets.push_back(std::move(p));
  }
  Json out = Json::object();
  out["id"] = summary.id;
  out["version"] = summary.version;
  out["name"] = summary.name;
  out["description"] = summary.description;
  out["regions"] = summary.regions;
  out["presets"] = std::move(presets);
  return out;
}

Json pack_list_json(std::span<const PackSummary> summaries) {
  Json out = Json::array();
  for (const PackSummary& summary : summaries) out.push_back(pack_summary_json(summary));
  return out;
}

}  // namespace quorvel::packs
