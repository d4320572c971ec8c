// A tick every few seconds on its own thread (standalone Asio), the first
// one at once; stops when destroyed.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace quorvel::shell {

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

}  // namespace quorvel::shell
