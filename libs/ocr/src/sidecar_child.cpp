// posix_spawn with close-on-exec pipes: the child gets plain copies on 0, 1
// and 2 and nothing else of ours.
#include "sidecar_child.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvel::ocr::detail {
namespace {

std::string os_error(int err) { return std::strerror(err); }

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Both ends get close-on-exec in the same call that creates them, so a child started by another
// thread in between cannot inherit them.
std::expected<Pipe, int> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The file actions and attributes of one spawn. `error` is the first
// failure of their initialisation (0 when both are usable); only what was
// initialised is destroyed.
class SpawnSetup {
 public:
  // Both flags start false, so when the first init fails the destructor destroys nothing, and when
  // the second fails it destroys the file actions alone.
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

}  // namespace

// Descriptor 0 is valid, so -1 marks an empty holder; setting it makes a second reset do nothing.
void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// A positive pid_ means no wait has collected the child yet. The kill comes first so that the
// blocking waitpid can end soon; the wait is repeated when a signal interrupts it, or a zombie
// could remain.
Child::~Child() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

std::expected<std::optional<int>, int> Child::try_wait() {
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // Once reaped, the pid may be reused by the system; clearing it keeps the destructor from
      // killing an unrelated process.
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

SigpipeBlock::SigpipeBlock() {
  sigemptyset(&pipe_set_);
  sigaddset(&pipe_set_, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  // A SIGPIPE that was already pending does not come from our writes, so the destructor then
  // leaves it pending.
  was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_);
}

SigpipeBlock::~SigpipeBlock() {
  if (!was_pending_) {
    const timespec zero{0, 0};
    // The zero timeout makes this a poll: it takes a pending SIGPIPE and stops once none is left.
    // It must run before the mask is restored, or the signal could be delivered then.
    while (sigtimedwait(&pipe_set_, nullptr, &zero) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

std::expected<SpawnedSidecar, OcrError> spawn_sidecar(const std::filesystem::path& executable,
                                                      const std::vector<std::string>& args, bool with_input) {
  const auto spawn_failed = [](int err) {
    return std::unexpected(OcrError::execution("failed to spawn quorvel-ocr: " + os_error(err)));
  };

  auto out = make_pipe();
  if (!out) return spawn_failed(out.error());
  auto err = make_pipe();
  if (!err) return spawn_failed(err.error());
  std::optional<Pipe> in;
  if (with_input) {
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
  // Without these flags posix_spawn ignores the mask and the default set stored above.
  if (const int e = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) {
    return spawn_failed(e);
  }

  std::vector<std::string> argv_store;
  argv_store.reserve(args.size() + 1);
  argv_store.push_back(executable.string());
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only after the last string is stored, since growth of argv_store could move
  // the characters.
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv_store[0].c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) return spawn_failed(rc);
  // From here Child owns the process, so the error returns below also kill and reap it.
  SpawnedSidecar spawned{Child(pid), {}, std::move(out->read), std::move(err->read)};

  // Our copies of the write ends must go, or the streams would never reach their end after the
  // child exits.
  out->write.reset();
  err->write.reset();
  if (in) {
    in->read.reset();
    spawned.to_child = std::move(in->write);
    if (!spawned.to_child.valid()) return std::unexpected(OcrError::execution("failed to open quorvel-ocr stdin"));
    // Non-blocking, so that a child that stops reading cannot hang a poll
    // loop inside write().
    const int flags = ::fcntl(spawned.to_child.get(), F_GETFL);
    if (flags == -1 || ::fcntl(spawned.to_child.get(), F_SETFL, flags | O_NONBLOCK) == -1) {
      return std::unexpected(OcrError::execution("failed to write to quorvel-ocr: " + os_error(errno)));
    }
  }
  return spawned;
}

// Rounds down to whole milliseconds: 2500 ms left gives 1000, 300 gives 300, and less than 1 ms or
// a passed deadline gives 0, so poll returns at once.
int poll_ms_before(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count(), 1000));
}

OcrError wait_error(int err) { return OcrError::execution("quorvel-ocr wait error: " + os_error(err)); }

// Checks the child about every 2 ms. The status is looked at before the clock, so a child that has
// already exited is reported even past the deadline. On a time-out the child stays with its owner,
// whose destructor kills it. The int is the raw wait status, to be decoded with WIFEXITED and
// WEXITSTATUS.
std::expected<int, OcrError> wait_for_exit(Child& child, Clock::time_point deadline) {
  for (;;) {
    auto r = child.try_wait();
    if (!r) return std::unexpected(wait_error(r.error()));
    if (*r) return **r;
    if (Clock::now() >= deadline) return std::unexpected(OcrError::execution(kTimedOut));
    const timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace quorvel::ocr::detail
