/*
 * Runs a callback at a fixed period on a thread of its own, and uses it to end idle sessions: a
 * tick that finds the session due clears the vault and unloads the engine.
 */
#include <quorvel/app/inactivity_timer.hpp>
#include <quorvel/app/shell_actions.hpp>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <thread>

namespace quorvel::app {

struct InactivityTimer::Impl {
  asio::io_context io;
  asio::steady_timer timer{io};
  std::chrono::seconds period;
  std::function<void()> tick;
  std::thread thread;

  void arm(std::chrono::steady_clock::duration delay) {
    timer.expires_after(delay);
    timer.async_wait([this](const std::error_code& error) {
      if (error) return;  // cancelled at shutdown
      tick();
      // Re-armed only after the tick, so ticks never overlap: with a 30 s period and a 2 s tick,
      // starts lie 32 s apart.
      arm(period);
    });
  }
};

InactivityTimer::InactivityTimer(std::chrono::seconds period, std::function<void()> tick)
    : impl_(std::make_unique<Impl>()) {
  impl_->period = period;
  impl_->tick = std::move(tick);
  // Must come before the thread starts, because io.run() returns at once when no work is pending.
  impl_->arm(std::chrono::seconds(0));
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

InactivityTimer::~InactivityTimer() {
  impl_->io.stop();
  // Waits for a tick in progress, so whatever the tick captured by reference must outlive the
  // timer.
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::unique_ptr<InactivityTimer> start_session_auto_clear(AppState& state, Host& host) {
  return std::make_unique<InactivityTimer>(kInactivityCheckPeriod, [&state, &host] {
    if (session_is_due(state)) clear_vault_and_notify(state, host, true);
  });
}

}  // namespace quorvel::app
