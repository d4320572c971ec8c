/*
 * Fills a uniquely named hidden sibling of the target, sets its permissions, syncs and closes it,
 * then renames it over the target. A failure after creation removes the sibling and returns the
 * error text, so an existing target keeps its old bytes.
 */
#include "atomic_write.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quorvel::tools::doc {

std::optional<std::string> write_file_atomically(const std::string& path, std::string_view bytes) {
  auto failed = [&](int error) {
    return "cannot write " + path + ": " + std::error_code(error, std::system_category()).message();
  };
  std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return failed(errno);
  auto discard = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return failed(error);
  };
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return discard(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // The mask can only be read by setting it, hence two calls. mkstemp creates files as 0600; with
  // a mask of 022 the output gets 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0 || ::fsync(fd) != 0) return discard(errno);
  // After a failed close the descriptor must not be closed again, so discard is not used; errno is
  // saved before unlink can change it.
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    return failed(error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    return failed(error);
  }
  return std::nullopt;
}

}  // namespace quorvel::tools::doc
