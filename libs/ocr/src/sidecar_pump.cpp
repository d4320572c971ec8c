// One round of the poll loop over a child's pipes. Standard input is fed
// while both output streams are drained, so neither side can block on a
// full pipe.
#include "sidecar_child.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace quorvel::ocr::detail {

ChildPump::ChildPump(SpawnedSidecar& child, Clock::time_point deadline, std::size_t err_limit)
    : child_(child), deadline_(deadline), err_limit_(err_limit), buffer_(64 * 1024) {}

std::expected<void, OcrError> ChildPump::round(std::span<const std::uint8_t>& pending, WipedBuffer& out,
                                               std::string& err) {
  pollfd fds[3];
  int n = 0;
  int in_idx = -1, out_idx = -1, err_idx = -1;
  // Polled only with bytes left to send; a writable pipe with nothing pending would make poll
  // return at once and the caller's loop spin. An index of -1 marks a pipe left out of this round.
  if (child_.to_child.valid() && !pending.empty()) { in_idx = n; fds[n++] = {child_.to_child.get(), POLLOUT, 0}; }
  if (child_.from_out.valid()) { out_idx = n; fds[n++] = {child_.from_out.get(), POLLIN, 0}; }
  if (child_.from_err.valid()) { err_idx = n; fds[n++] = {child_.from_err.get(), POLLIN, 0}; }
  if (Clock::now() >= deadline_) return std::unexpected(OcrError::execution(kTimedOut));
  const int ready = ::poll(fds, static_cast<nfds_t>(n), poll_ms_before(deadline_));
  if (ready < 0) {
    if (errno == EINTR) return {};
    return std::unexpected(wait_error(errno));
  }
  if (ready == 0) return {};

  // Any event counts, including an error: the write then fails with its errno, such as EPIPE.
  if (in_idx >= 0 && fds[in_idx].revents != 0) {
    const ssize_t w = ::write(child_.to_child.get(), pending.data(), pending.size());
    if (w < 0) {
      if (errno != EAGAIN && errno != EINTR) {
        return std::unexpected(
            OcrError::execution(std::string("failed to write to quorvel-ocr: ") + std::strerror(errno)));
      }
    } else {
      // A non-blocking write may take only part of the data; the rest waits for the next round.
      pending = pending.subspan(static_cast<std::size_t>(w));
    }
  }
  char* const buf = buffer_.data();
  const auto drain = [&](int idx, UniqueFd& fd, auto&& append) -> std::expected<void, OcrError> {
    // A hang-up also counts: read returns what is left and later 0, which closes our end.
    if (idx < 0 || fds[idx].revents == 0) return {};
    const ssize_t r = ::read(fd.get(), buf, buffer_.size());
    if (r > 0) {
      append(static_cast<std::size_t>(r));
    } else if (r == 0) {
      fd.reset();
    } else if (errno != EAGAIN && errno != EINTR) {
      return std::unexpected(wait_error(errno));
    }
    return {};
  };
  if (auto read = drain(out_idx, child_.from_out, [&](std::size_t r) { out.append(std::string_view(buf, r)); });
      !read) {
    return read;
  }
  return drain(err_idx, child_.from_err, [&](std::size_t r) {
    // The inner min keeps the unsigned subtraction from wrapping. With a limit of 100, 90 bytes
    // kept and 30 read, room is 10, so 10 are added and 20 dropped; reading on past the limit
    // keeps the child from blocking on a full pipe.
    const std::size_t room = err_limit_ - std::min(err.size(), err_limit_);
    err.append(buf, std::min(r, room));
  });
}

}  // namespace quorvel::ocr::detail
