#include <quorvel/app/vault.hpp>
#include <quorvel/core/pass2/loader.hpp>

namespace quorvel::app::vault {

EngineState::EngineState()
    : EngineState([](const std::filesystem::path& folder) {
        return core::pass2::load_engine_auto(folder, core::pass2::Pass2Config::default_config());
      }) {}

EngineState::EngineState(Loader loader) : loader_(std::move(loader)) {}

std::expected<void, std::string> EngineState::ensure_loaded(const std::filesystem::path& folder) {
  auto slot = slot_.lock();
  if (!slot) return std::unexpected(std::string(kEngineLockPoisoned));
  if (**slot) return {};
  // Loaded while holding the lock: a scrub that needs the engine waits for it.
  auto loaded = loader_(folder);
  if (!loaded) return std::unexpected(loaded.error().message());
  **slot = std::move(*loaded);
  return {};
}

void EngineState::unload() {
  // Freed under the lock, so a load that follows never holds two models at once.
  if (auto slot = slot_.lock()) (**slot).reset();
}

bool EngineState::is_loaded() {
  auto slot = slot_.lock();
  return slot && **slot != nullptr;
}

std::expected<EngineState::Lock, std::string> EngineState::lock() {
  auto slot = slot_.lock();
  if (!slot) return std::unexpected(std::string(kEngineLockPoisoned));
  return Lock(std::move(*slot));
}

}  // namespace quorvel::app::vault
