/*
 * Keeps private copies of the original output and error descriptors while 1 and 2 point at
 * /dev/null, and writes through those copies.
 */
#include "standard_streams.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace quorvel_ocr {
namespace {

void write_all(int fd, std::string_view bytes) {
  // A write may take only part of the bytes, so the rest is tried again; errors other than EINTR
  // end it silently.
  while (fd >= 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

StandardStreams StandardStreams::silence() {
  // Copied before the redirection, or the copies would lead to /dev/null too. A failed copy is -1,
  // which writing and closing both skip.
  const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  const int err = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  return StandardStreams(out, err);
}

StandardStreams::StandardStreams(StandardStreams&& o) noexcept
    : out_(std::exchange(o.out_, -1)), err_(std::exchange(o.err_, -1)) {}

StandardStreams::~StandardStreams() {
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void StandardStreams::write_output(std::string_view bytes) const { write_all(out_, bytes); }
void StandardStreams::write_error(std::string_view bytes) const { write_all(err_, bytes); }

}  // namespace quorvel_ocr
