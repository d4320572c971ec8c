// The command layer's entry point: the page invokes a named command with a
// JSON object of arguments and gets a JSON result or an error text back.
//
//   AppState state = ...;                  // app_state.hpp, one per process
//   CommandRuntime runtime(state, host);   // starts the worker and blocking pools
//   bool handled = runtime.handle("scrub_text", R"({"req":{"text":"Jan Peeters"}})",
//       [](CommandResult r) { r.ok ? resolve(r.body) : reject(r.body); });
//   if (!handled) reject(command_not_found_text(name));
//
// handle() answers exactly once per handled call. Synchronous commands
// (span edits, restore, status, settings, packs) answer before handle()
// returns, on the caller's thread; the others run as tasks on the runtime's
// worker pool, do their blocking work (files, extraction, OCR, detection,
// model loads, documents, dialogs) on its blocking pool, and answer from a
// pool thread. A result body is compact JSON; an error body is the text the
// page shows as it is (the host sends it as a JSON string). An exception
// escaping a command's work becomes its error text and leaves the locks it
// held poisoned.
//
// The runtime's destructor waits for the tasks that are still running.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel::app {

struct AppState;
class Host;

struct CommandResult {
  bool ok = false;
  std::string body;  // ok: the result as compact JSON; otherwise the error text
};

using CommandReply = std::function<void(CommandResult)>;

struct RuntimeOptions {
  std::size_t worker_threads = 4;
  std::size_t blocking_threads = 8;
};

// What a host answers for a name the runtime does not handle.
std::string command_not_found_text(std::string_view name);

class CommandRuntime {
 public:
  CommandRuntime(AppState& state, Host& host, RuntimeOptions options = {});
  ~CommandRuntime();
  CommandRuntime(const CommandRuntime&) = delete;
  CommandRuntime& operator=(const CommandRuntime&) = delete;

  // `args_json` is the JSON object of arguments ("{}" or "" for none).
  // Returns false, without calling `reply`, for a name that is not a command.
  bool handle(std::string_view name, std::string_view args_json, CommandReply reply);

  // Blocks until no task command is running (tests, and the headless
  // host's orderly exit).
  void wait_idle();

  [[nodiscard]] AppState& state() noexcept;
  [[nodiscard]] Host& host() noexcept;

  struct Impl;
  [[nodiscard]] Impl& impl() noexcept { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvel::app
