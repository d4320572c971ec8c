// JSON form of the pack list (what the pack-list command returns). Kept
// apart from packs.hpp because the JSON header is heavy.
//
//   std::string body = quorvel::dump_json(pack_list_json(registry.list_summaries()));
//
// A summary is {"id","version","name","description","regions","presets"} in
// this order; each preset is {"id","name","description"}.
#pragma once

#include <quorvel/base/json.hpp>
#include <quorvel/packs/packs.hpp>

#include <span>

namespace quorvel::packs {

Json pack_summary_json(const PackSummary& summary);
Json pack_list_json(std::span<const PackSummary> summaries);

}  // namespace quorvel::packs
