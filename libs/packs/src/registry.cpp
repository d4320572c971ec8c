// The pack registry and the pack list.
#include <quorvel/base/panic.hpp>
#include <quorvel/packs/packs.hpp>

#include "builtin_packs.hpp"

#include <array>

namespace quorvel::packs {
namespace {

// The pack list shows the built-in domains first, in this order.
constexpr std::array<std::string_view, 5> kListedFirst = {"general", "medical", "legal", "finance", "school"};

bool is_listed_first(std::string_view id) {
  for (std::string_view first : kListedFirst) {
    if (first == id) return true;
  }
  return false;
}

}  // namespace

PackRegistry PackRegistry::builtin() {
  std::vector<DomainPack> packs;
  packs.reserve(builtin_manifest_texts().size());
  for (std::string_view text : builtin_manifest_texts()) {
    auto pack = parse_pack_manifest(text);
    // panic() must not return, since the next line dereferences pack. A broken built-in manifest
    // thus ends the program instead of reaching callers as an error.
    if (!pack) panic("built-in pack TOML must be valid: " + pack.error().detail);
    packs.push_back(std::move(*pack));
  }
  return from_packs(std::move(packs));
}

PackRegistry PackRegistry::from_packs(std::vector<DomainPack> packs) {
  PackRegistry registry;
  for (DomainPack& pack : packs) {
    // The id is copied first because the pack is moved away in the same call that needs the key.
    // When two packs share an id, the later one replaces the earlier.
    std::string id = pack.id;
    registry.packs_.insert_or_assign(std::move(id), std::move(pack));
  }
  return registry;
}

// The pointer refers to the entry inside packs_, so it must not outlive the registry.
const DomainPack* PackRegistry::get(std::string_view id) const {
  auto it = packs_.find(id);
  return it == packs_.end() ? nullptr : &it->second;
}

std::optional<std::string> PackRegistry::default_preset(std::string_view pack_id) const {
  const DomainPack* pack = get(pack_id);
  if (pack == nullptr || pack->presets.empty()) return std::nullopt;
  // Applies only when the preset exists; a medical pack without it falls through to the general
  // rule below.
  if (pack_id == "medical" && pack->presets.contains(std::string_view("be-gp"))) return std::string("be-gp");
  // The presets map is ordered by byte order: its first key is the smallest.
  return pack->presets.begin()->first;
}

PackSummary summarize_pack(const DomainPack& pack) {
  PackSummary summary{pack.id, pack.version, pack.name, pack.description, pack.regions, {}};
  summary.presets.reserve(pack.presets.size());
  for (const auto& [id, preset] : pack.presets) {
    summary.presets.push_back(PackPresetSummary{id, preset.name, preset.description});
  }
  return summary;
}

std::vector<PackSummary> PackRegistry::list_summaries() const {
  std::vector<PackSummary> out;
  out.reserve(packs_.size());
  for (std::string_view id : kListedFirst) {
    if (const DomainPack* pack = get(id)) out.push_back(summarize_pack(*pack));
  }
  // The rest follows in map order, without the ids already listed, so no pack appears twice. Packs
  // "art", "legal" and "zoo" come out as legal, art, zoo.
  for (const auto& [id, pack] : packs_) {
    if (!is_listed_first(id)) out.push_back(summarize_pack(pack));
  }
  return out;
}

}  // namespace quorvel::packs
