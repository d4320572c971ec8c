// A started sidecar child and the pieces both ways of talking to it share:
// one run per call (sidecar_process.cpp) and one run for many images
// (sidecar_session.cpp).
#pragma once

#include "quorvel/base/wiped_buffer.hpp"
#include "quorvel/ocr/error.hpp"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quorvel::ocr::detail {

using Clock = std::chrono::steady_clock;

inline const std::string kTimedOut = "quorvel-ocr timed out";

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~UniqueFd() { reset(); }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// Owns a started child: kills and reaps it unless it was waited for.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(Child&& o) noexcept : pid_(std::exchange(o.pid_, -1)) {}
  Child& operator=(Child&&) = delete;
  ~Child();

  // Polls for the exit status; nullopt while the child still runs.
  std::expected<std::optional<int>, int> try_wait();

 private:
  pid_t pid_;
};

// SIGPIPE blocked for this thread while we write to the child: a child that
// goes away early must give EPIPE, not end the desktop program. A SIGPIPE
// raised by our own writes is consumed before the old mask comes back.
class SigpipeBlock {
 public:
  SigpipeBlock();
  ~SigpipeBlock();
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_set_{};
  sigset_t old_{};
  bool was_pending_ = false;
};

struct SpawnedSidecar {
  Child child;
  UniqueFd to_child;  // non-blocking; absent when the child reads our standard input
  UniqueFd from_out;
  UniqueFd from_err;
};

// Starts `executable` with `args` and pipes on its standard output and error,
// and on its standard input when `with_input` (otherwise it inherits ours).
std::expected<SpawnedSidecar, OcrError> spawn_sidecar(const std::filesystem::path& executable,
                                                      const std::vector<std::string>& args, bool with_input);

// Milliseconds for one poll() before `deadline`, at most a second.
int poll_ms_before(Clock::time_point deadline);

// Waits for a child whose streams are closed; its wait status, or the
// time-out or wait error.
std::expected<int, OcrError> wait_for_exit(Child& child, Clock::time_point deadline);

OcrError wait_error(int err);

// The pipes of a child as one poll loop serves them: each round waits for
// the open ones (until the deadline, at most a second), writes what the
// child takes of the pending input and appends what its output streams give;
// a stream at its end is closed. Its caller decides, between rounds, whether
// the exchange is over.
class ChildPump {
 public:
  // `err_limit` caps what is kept of the child's standard error.
  ChildPump(SpawnedSidecar& child, Clock::time_point deadline, std::size_t err_limit);

  // One round: writes of `pending` (advancing it) while it is not empty and
  // the child's input is open, and appends to `out` and `err`. A round cut
  // short by a signal or by the one-second cap does nothing and succeeds.
  std::expected<void, OcrError> round(std::span<const std::uint8_t>& pending, WipedBuffer& out, std::string& err);

 private:
  SpawnedSidecar& child_;
  Clock::time_point deadline_;
  std::size_t err_limit_;
  WipedBuffer buffer_;  // what the child writes is the document's text
};

}  // namespace quorvel::ocr::detail
