// The child process: posix_spawn with close-on-exec pipes, one poll loop that
// feeds standard input while draining standard output and standard error (so
// neither side can block on a full pipe), and a deadline after which the
// child is killed. Every path out of run_sidecar reaps the child.
#include "sidecar_process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

extern char** environ;

namespace quorvel::ocr::detail {
namespace {

using Clock = std::chrono::steady_clock;

std::string os_error(int err) { return std::strerror(err); }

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
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

std::expected<Pipe, int> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Owns a started child: kills and reaps it unless it was waited for.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  // Polls for the exit status; nullopt while the child still runs.
  std::expected<std::optional<int>, int> try_wait() {
    int status = 0;
    for (;;) {
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return status;
      }
      if (r == 0) return std::nullopt;
      if (errno != EINTR) {
        const int err = errno;
        if (err == ECHILD) pid_ = -1;  // someone else reaped it; nothing left to kill
        return std::unexpected(err);
      }
    }
  }

 private:
  pid_t pid_;
};

// SIGPIPE blocked for this thread while we write to the child: a child that
// goes away early must give EPIPE, not end the desktop program. A SIGPIPE
// raised by our own writes is consumed before the old mask comes back.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_set_);
    sigaddset(&pipe_set_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_);
  }
  ~SigpipeBlock() {
    if (!was_pending_) {
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_set_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_set_{};
  sigset_t old_{};
  bool was_pending_ = false;
};

// The file actions and attributes of one spawn. `error` is the first
// failure of their initialisation (0 when both are usable); only what was
// initialised is destroyed.
class SpawnSetup {
 public:
  SpawnSetup() {
    actions_ready_ = (error = posix_spawn_file_actions_init(&actions)) == 0;
    if (error != 0) return;
    attr_ready_ = (error = posix_spawnattr_init(&attr)) == 0;
  }
  ~SpawnSetup() {
    if (actions_ready_) posix_spawn_file_actions_destroy(&actions);
    if (attr_ready_) posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  int error = 0;

 private:
  bool actions_ready_ = false;
  bool attr_ready_ = false;
};

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count(), 1000));
}

const std::string kTimedOut = "quorvel-ocr timed out";

}  // namespace

std::expected<WipedBuffer, OcrError> run_sidecar(const std::filesystem::path& executable,
                                                 const std::vector<std::string>& args,
                                                 std::optional<std::span<const std::uint8_t>> input,
                                                 std::chrono::milliseconds time_limit) {
  const auto deadline = Clock::now() + time_limit;
  const auto spawn_failed = [](int err) {
    return std::unexpected(OcrError::execution("failed to spawn quorvel-ocr: " + os_error(err)));
  };

  auto out = make_pipe();
  if (!out) return spawn_failed(out.error());
  auto err = make_pipe();
  if (!err) return spawn_failed(err.error());
  std::optional<Pipe> in;
  if (input) {
    auto p = make_pipe();
    if (!p) return spawn_failed(p.error());
    in = std::move(*p);
  }

  SpawnSetup setup;
  if (setup.error != 0) return spawn_failed(setup.error);
  // The pipes are close-on-exec; dup2 puts plain copies on 0, 1 and 2. A
  // child without them would read or write whatever those descriptors are.
  if (in) {
    if (const int e = posix_spawn_file_actions_adddup2(&setup.actions, in->read.get(), STDIN_FILENO)) {
      return spawn_failed(e);
    }
  }
  if (const int e = posix_spawn_file_actions_adddup2(&setup.actions, out->write.get(), STDOUT_FILENO)) {
    return spawn_failed(e);
  }
  if (const int e = posix_spawn_file_actions_adddup2(&setup.actions, err->write.get(), STDERR_FILENO)) {
    return spawn_failed(e);
  }
  // The child starts with no blocked signals and SIGPIPE at its default,
  // whatever this thread has set.
  sigset_t empty, defaults;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (const int e = posix_spawnattr_setsigmask(&setup.attr, &empty)) return spawn_failed(e);
  if (const int e = posix_spawnattr_setsigdefault(&setup.attr, &defaults)) return spawn_failed(e);
  if (const int e = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) {
    return spawn_failed(e);
  }

  std::vector<std::string> argv_store;
  argv_store.reserve(args.size() + 1);
  argv_store.push_back(executable.string());
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv_store[0].c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) return spawn_failed(rc);
  Child child(pid);

  out->write.reset();
  err->write.reset();
  UniqueFd to_child;
  if (in) {
    in->read.reset();
    to_child = std::move(in->write);
    if (!to_child.valid()) return std::unexpected(OcrError::execution("failed to open quorvel-ocr stdin"));
    // Non-blocking, so that a child that stops reading cannot hang the poll
    // loop inside write().
    const int flags = ::fcntl(to_child.get(), F_GETFL);
    if (flags == -1 || ::fcntl(to_child.get(), F_SETFL, flags | O_NONBLOCK) == -1) {
      return std::unexpected(OcrError::execution("failed to write to quorvel-ocr: " + os_error(errno)));
    }
  }
  UniqueFd from_out = std::move(out->read);
  UniqueFd from_err = std::move(err->read);

  const auto wait_error = [](int e) {
    return std::unexpected(OcrError::execution("quorvel-ocr wait error: " + os_error(e)));
  };

  WipedBuffer stdout_bytes;
  std::string stderr_bytes;
  std::span<const std::uint8_t> pending = input.value_or(std::span<const std::uint8_t>{});
  {
    SigpipeBlock no_sigpipe;
    if (to_child.valid() && pending.empty()) to_child.reset();
    WipedBuffer buffer(64 * 1024);  // the child's output is the document's text
    char* const buf = buffer.data();
    while (to_child.valid() || from_out.valid() || from_err.valid()) {
      pollfd fds[3];
      int n = 0;
      int in_idx = -1, out_idx = -1, err_idx = -1;
      if (to_child.valid()) { in_idx = n; fds[n++] = {to_child.get(), POLLOUT, 0}; }
      if (from_out.valid()) { out_idx = n; fds[n++] = {from_out.get(), POLLIN, 0}; }
      if (from_err.valid()) { err_idx = n; fds[n++] = {from_err.get(), POLLIN, 0}; }
      if (Clock::now() >= deadline) return std::unexpected(OcrError::execution(kTimedOut));
      const int ready = ::poll(fds, static_cast<nfds_t>(n), remaining_ms(deadline));
      if (ready < 0) {
        if (errno == EINTR) continue;
        return wait_error(errno);
      }
      if (ready == 0) continue;

      if (in_idx >= 0 && fds[in_idx].revents != 0) {
        const ssize_t w = ::write(to_child.get(), pending.data(), pending.size());
        if (w < 0) {
          if (errno != EAGAIN && errno != EINTR) {
            return std::unexpected(OcrError::execution("failed to write to quorvel-ocr: " + os_error(errno)));
          }
        } else {
          pending = pending.subspan(static_cast<std::size_t>(w));
          if (pending.empty()) to_child.reset();  // end of input for the child
        }
      }
      const auto drain = [&](int idx, UniqueFd& fd, auto&& append) -> std::optional<int> {
        if (idx < 0 || fds[idx].revents == 0) return std::nullopt;
        const ssize_t r = ::read(fd.get(), buf, buffer.size());
        if (r > 0) {
          append(std::string_view(buf, static_cast<std::size_t>(r)));
        } else if (r == 0) {
          fd.reset();
        } else if (errno != EAGAIN && errno != EINTR) {
          return errno;
        }
        return std::nullopt;
      };
      if (auto e = drain(out_idx, from_out, [&](std::string_view s) { stdout_bytes.append(s); })) return wait_error(*e);
      if (auto e = drain(err_idx, from_err, [&](std::string_view s) { stderr_bytes.append(s); })) return wait_error(*e);
    }
  }

  // Both streams are closed; the child is about to exit (or has).
  int status = 0;
  for (;;) {
    auto r = child.try_wait();
    if (!r) return wait_error(r.error());
    if (*r) {
      status = **r;
      break;
    }
    if (Clock::now() >= deadline) return std::unexpected(OcrError::execution(kTimedOut));
    const timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }

  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    stdout_bytes.wipe();
    return std::unexpected(OcrError::execution(error_output_text(stderr_bytes)));
  }
  return stdout_bytes;
}

}  // namespace quorvel::ocr::detail
