// The engine holder: the one slot of the loaded neural engine, filled lazily
// by the first scrub and kept for later ones, emptied by a full wipe.
//
//   EngineState engine;                        // shared by AppState
//   if (auto ok = engine.ensure_loaded(dir); !ok) return std::unexpected(ok.error());
//   auto held = engine.lock();                 // the scrub holds it for the whole run
//   if (!held) return std::unexpected(held.error());   // "engine lock poisoned"
//   scrub_with_engine(text, held->engine(), ...);       // engine() may be null
//
// Every operation takes the holder's one mutex for its whole duration, so a
// load waits for a running scrub and two scrubs never share the engine. An
// exception that leaves a scope holding the lock poisons it for good.
#pragma once

#include <quorvel/app/poison_mutex.hpp>
#include <quorvel/base/result.hpp>
#include <quorvel/core/pass2/engine.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel::app::engine {

inline constexpr std::string_view kEngineLockPoisoned = "engine lock poisoned";

class EngineState {
 public:
  using Engine = core::pass2::NeuralPiiEngine;
  using Loader = std::function<Result<std::unique_ptr<Engine>, core::Pass2Error>(const std::filesystem::path&)>;

  // Loads with pass2::load_engine_auto and the default Pass2Config.
  EngineState();
  // Loads with `loader` (tests).
  explicit EngineState(Loader loader);

  // Loads the engine from `folder` unless one is loaded (whatever folder it
  // came from). Fails with "engine lock poisoned" or the load error's text;
  // a failed load leaves the slot empty and is remembered (last_load_error)
  // until a load succeeds or the holder is unloaded.
  std::expected<void, std::string> ensure_loaded(const std::filesystem::path& folder);
  // Loads an engine from `folder` and frees it at once, leaving the slot as
  // it is: whether the folder is a model the engine can load.
  std::expected<void, std::string> try_load(const std::filesystem::path& folder) const;
  // The text of the last failed load, if no load has succeeded since.
  std::optional<std::string> last_load_error() const;
  // Releases the engine; nothing on an empty holder or a poisoned lock.
  void unload();
  // False on a poisoned lock.
  bool is_loaded();

  // The held slot, for a caller that runs the engine under the lock.
  class Lock {
   public:
    [[nodiscard]] const Engine* engine() const noexcept { return slot_->get(); }

   private:
    friend class EngineState;
    explicit Lock(Guarded<std::unique_ptr<Engine>>::Lock slot) : slot_(std::move(slot)) {}
    Guarded<std::unique_ptr<Engine>>::Lock slot_;
  };
  std::expected<Lock, std::string> lock();

 private:
  Loader loader_;
  Guarded<std::unique_ptr<Engine>> slot_;
  mutable std::mutex error_mutex_;  // taken alone or inside the slot's lock, never the other way
  std::optional<std::string> load_error_;
};

}  // namespace quorvel::app::engine

namespace quorvel::app {
using engine::EngineState;
}  // namespace quorvel::app
