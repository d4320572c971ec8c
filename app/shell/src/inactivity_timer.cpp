/*
 * Runs a callback repeatedly on one private thread: the handler of a finished wait calls it and
 * then arms the next wait, and destruction stops the loop and joins the thread.
 */
#include "inactivity_timer.hpp"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <thread>

namespace quorvel::shell {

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
      arm(period);
    });
  }
};

InactivityTimer::InactivityTimer(std::chrono::seconds period, std::function<void()> tick)
    : impl_(std::make_unique<Impl>()) {
  impl_->period = period;
  impl_->tick = std::move(tick);
  // Armed before the thread starts: with no wait pending, run() would return at once and end the
  // thread.
  impl_->arm(std::chrono::seconds(0));
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

InactivityTimer::~InactivityTimer() {
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace quorvel::shell
