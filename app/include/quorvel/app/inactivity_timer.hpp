// The inactivity timer of both hosts (the GTK shell and quorvel-headless):
// a tick on its own thread (standalone Asio), the first one at once, then
// one every period; stops when destroyed.
//
//   auto timer = start_session_auto_clear(state, host);  // every 5 s: wipe a due session
//   InactivityTimer ticks(std::chrono::seconds(1), [&] { ... });
#pragma once

#include <quorvel/app/app_state.hpp>
#include <quorvel/app/host.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvel::app {

class InactivityTimer {
 public:
  InactivityTimer(std::chrono::seconds period, std::function<void()> tick);
  ~InactivityTimer();
  InactivityTimer(const InactivityTimer&) = delete;
  InactivityTimer& operator=(const InactivityTimer&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// How often the hosts look for a session that has been idle too long.
inline constexpr std::chrono::seconds kInactivityCheckPeriod{5};

// Every kInactivityCheckPeriod: a session that is due (session_is_due) is
// wiped with the engine released (clear_vault_and_notify). `state` and
// `host` must outlive the timer.
std::unique_ptr<InactivityTimer> start_session_auto_clear(AppState& state, Host& host);

}  // namespace quorvel::app
