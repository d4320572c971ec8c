/*
 * Builds the application state and derives the starting domain from the settings. The constructor
 * and the later resets share starting_domain, so a cleared session begins by the same rule as a
 * new one. The slots of the current document are emptied separately, each under its own lock.
 */
#include <quorvel/app/app_state.hpp>

namespace quorvel::app {

// The active_domain initializer reads the pack_registry member because the registry parameter has
// been moved from by then, so pack_registry must stay declared before active_domain.
AppState::AppState(AppSettings initial, std::shared_ptr<const packs::PackRegistry> registry,
                   std::shared_ptr<EngineState> engine_holder)
    : vault(std::make_shared<Guarded<quorvel::vault::SessionVault>>()),
      engine(engine_holder ? std::move(engine_holder) : std::make_shared<EngineState>()),
      settings(std::make_shared<Guarded<AppSettings>>(initial)),
      pack_registry(std::move(registry)),
      active_domain(starting_domain(initial, *pack_registry)) {}

std::filesystem::path AppState::settings_dir() const {
  return data_dir.empty() ? settings::app_support_dir() : data_dir;
}

std::optional<std::string> default_preset_for_pack(const packs::PackRegistry& registry, std::string_view pack_id) {
  return registry.default_preset(pack_id);
}

ActiveDomainState starting_domain(const AppSettings& settings, const packs::PackRegistry& registry) {
  ActiveDomainState domain;
  // Auto mode needs a choice: with auto_detect_pack on but one visible pack, the fixed
  // primary_pack is used.
  if (settings.auto_detect_pack && settings.visible_packs.size() > 1) {
    domain.primary_pack = settings.default_domain;
    domain.auto_mode = true;
    return domain;
  }
  domain.primary_pack = settings.primary_pack;
  domain.active_preset =
      settings.active_preset ? settings.active_preset : default_preset_for_pack(registry, settings.primary_pack);
  return domain;
}

void clear_document_slots(AppState& state) {
  if (auto path = state.source_path.lock()) (*path)->reset();
  // Wiped while the slot still holds the bytes, as reset() gives up access to them.
  if (auto bytes = state.source_document_bytes.lock()) {
    if (**bytes) (**bytes)->wipe();
    (*bytes)->reset();
  }
  if (auto pages = state.source_ocr_pages.lock()) (*pages)->clear();
}

}  // namespace quorvel::app
