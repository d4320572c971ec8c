/*
 * Reads a file to its end through a stack chunk into a WipedBuffer, zeroing the chunk afterwards
 * and returning the system's error text on failure.
 */
#include <quorvel/app/read_file.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::app {

std::expected<WipedBuffer, std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close may overwrite errno.
    int code = errno;
    ::close(fd);
    return std::unexpected(std::string(std::strerror(code)));
  }
  // A read-only open succeeds on a directory, so it is turned away here.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return std::unexpected(std::string(std::strerror(EISDIR)));
  }
  WipedBuffer bytes;
  // Only a hint: the loop reads until end of file, whatever size was reported.
  if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      secure_zero(chunk, sizeof chunk);
      return std::unexpected(std::string(std::strerror(code)));
    }
    if (n == 0) break;
    bytes.append(std::string_view(chunk, static_cast<std::size_t>(n)));
  }
  secure_zero(chunk, sizeof chunk);
  ::close(fd);
  return bytes;
}

}  // namespace quorvel::app
