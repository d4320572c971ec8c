/*
 * Keeps at most one loaded engine in a slot behind a lock and loads it on demand through a
 * replaceable loader function. The text of the last failed load sits behind a mutex of its own, so
 * it can be read while a load holds the slot. Where both locks are needed, the slot comes first.
 */
#include <quorvel/app/engine_state.hpp>
#include <quorvel/core/pass2/loader.hpp>

namespace quorvel::app::engine {

EngineState::EngineState()
    : EngineState([](const std::filesystem::path& folder) {
        return core::pass2::load_engine_auto(folder, core::pass2::Pass2Config::default_config());
      }) {}

EngineState::EngineState(Loader loader) : loader_(std::move(loader)) {}

std::expected<void, std::string> EngineState::ensure_loaded(const std::filesystem::path& folder) {
  auto slot = slot_.lock();
  if (!slot) return std::unexpected(std::string(kEngineLockPoisoned));
  // A loaded engine is kept whatever folder is asked for; unload() has to come first to change
  // models.
  if (**slot) return {};
  // Loaded while holding the lock: a scrub that needs the engine waits for it.
  auto loaded = loader_(folder);
  // Taken only after the slow load, so last_load_error() does not wait for it.
  std::lock_guard error_lock(error_mutex_);
  if (!loaded) {
    load_error_ = loaded.error().message();
    return std::unexpected(loaded.error().message());
  }
  load_error_.reset();
  **slot = std::move(*loaded);
  return {};
}

// A trial load: the engine is dropped at once, and neither the slot nor the recorded error
// changes.
std::expected<void, std::string> EngineState::try_load(const std::filesystem::path& folder) const {
  auto loaded = loader_(folder);
  if (!loaded) return std::unexpected(loaded.error().message());
  return {};
}

std::optional<std::string> EngineState::last_load_error() const {
  std::lock_guard error_lock(error_mutex_);
  return load_error_;
}

void EngineState::unload() {
  // Freed under the lock, so a load that follows never holds two models at once.
  if (auto slot = slot_.lock()) {
    (**slot).reset();
    std::lock_guard error_lock(error_mutex_);
    load_error_.reset();
  }
}

bool EngineState::is_loaded() {
  auto slot = slot_.lock();
  return slot && **slot != nullptr;
}

// Hands the held lock to the caller without loading anything, so the slot inside may be empty.
std::expected<EngineState::Lock, std::string> EngineState::lock() {
  auto slot = slot_.lock();
  if (!slot) return std::unexpected(std::string(kEngineLockPoisoned));
  return Lock(std::move(*slot));
}

}  // namespace quorvel::app::engine
