// One call, one child: a poll loop that feeds standard input while draining
// standard output and standard error (so neither side can block on a full
// pipe), and a deadline after which the child is killed. Every path out of
// run_sidecar reaps the child.
#include "sidecar_process.hpp"

#include "sidecar_child.hpp"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::ocr::detail {

std::expected<WipedBuffer, OcrError> run_sidecar(const std::filesystem::path& executable,
                                                 const std::vector<std::string>& args,
                                                 std::optional<std::span<const std::uint8_t>> input,
                                                 std::chrono::milliseconds time_limit) {
  const auto deadline = Clock::now() + time_limit;
  auto spawned = spawn_sidecar(executable, args, input.has_value());
  if (!spawned) return std::unexpected(spawned.error());
  UniqueFd& to_child = spawned->to_child;
  UniqueFd& from_out = spawned->from_out;
  UniqueFd& from_err = spawned->from_err;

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
      const int ready = ::poll(fds, static_cast<nfds_t>(n), poll_ms_before(deadline));
      if (ready < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(wait_error(errno));
      }
      if (ready == 0) continue;

      if (in_idx >= 0 && fds[in_idx].revents != 0) {
        const ssize_t w = ::write(to_child.get(), pending.data(), pending.size());
        if (w < 0) {
          if (errno != EAGAIN && errno != EINTR) {
            return std::unexpected(
                OcrError::execution(std::string("failed to write to quorvel-ocr: ") + std::strerror(errno)));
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
      if (auto e = drain(out_idx, from_out, [&](std::string_view s) { stdout_bytes.append(s); })) {
        return std::unexpected(wait_error(*e));
      }
      if (auto e = drain(err_idx, from_err, [&](std::string_view s) { stderr_bytes.append(s); })) {
        return std::unexpected(wait_error(*e));
      }
    }
  }

  // Both streams are closed; the child is about to exit (or has).
  auto status = wait_for_exit(spawned->child, deadline);
  if (!status) return std::unexpected(status.error());
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    stdout_bytes.wipe();
    return std::unexpected(OcrError::execution(error_output_text(stderr_bytes)));
  }
  return stdout_bytes;
}

}  // namespace quorvel::ocr::detail
