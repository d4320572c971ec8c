#include "quorvel/base/file.hpp"

#include "quorvel/base/uuid.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quorvel {
namespace {

std::string system_text(int code) { return std::error_code(code, std::system_category()).message(); }

std::unexpected<FileReadError> read_error(FileReadError::Kind kind, int os_error, std::uint64_t limit = 0) {
  return std::unexpected(FileReadError{kind, os_error, limit});
}

// The first piece read when the file's size says nothing (files under /proc
// report 0), and the least a buffer grows by.
constexpr std::size_t kFirstPiece = std::size_t{64} << 10;

// A temporary name must stay a valid name: "." + the name + ".xxxxxxxx.tmp"
// has to fit in the 255 bytes a file name may have.
constexpr std::size_t kMaxNameInTemporary = 200;

}  // namespace

std::string FileReadError::message() const {
  if (os_error != 0) return system_text(os_error);
  switch (kind) {
    case Kind::NotRegularFile: return "not a regular file";
    case Kind::TooLarge: return "file too large (more than " + size_text(limit) + ")";
    case Kind::CannotOpen:
    case Kind::ReadFailed: break;
  }
  return "cannot read the file";
}

std::string FileWriteError::message() const { return system_text(os_error); }

std::string size_text(std::uint64_t bytes) {
  if (bytes != 0 && bytes % (std::uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes != 0 && bytes % (std::uint64_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int FileDescriptor::release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int FileDescriptor::reset() noexcept {
  if (fd_ < 0) return 0;
  const int rc = ::close(fd_);
  fd_ = -1;
  return rc;
}

std::expected<RegularFile, FileReadError> open_regular_file(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
  // writer. O_NOCTTY: a terminal named like a document must not become ours.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return read_error(FileReadError::Kind::CannotOpen, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return read_error(FileReadError::Kind::ReadFailed, errno);
  if (S_ISDIR(info.st_mode)) return read_error(FileReadError::Kind::NotRegularFile, EISDIR);
  if (!S_ISREG(info.st_mode)) return read_error(FileReadError::Kind::NotRegularFile, 0);
  // A regular file never blocks; reading it in blocking mode spares the
  // callers an EAGAIN that some network file systems give otherwise.
  if (const int flags = ::fcntl(fd.get(), F_GETFL); flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return RegularFile{std::move(fd), static_cast<std::uint64_t>(info.st_size)};
}

std::expected<std::size_t, FileReadError> read_some(const FileDescriptor& fd, std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return read_error(FileReadError::Kind::ReadFailed, errno);
  }
}

std::expected<WipedBuffer, FileReadError> read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  max_bytes = std::min<std::uint64_t>(max_bytes, std::numeric_limits<std::size_t>::max() / 2);
  auto file = open_regular_file(path);
  if (!file) return std::unexpected(file.error());
  if (file->size > max_bytes) return read_error(FileReadError::Kind::TooLarge, 0, max_bytes);

  // One byte more than the size the file reported, so that the common case
  // reads it into one buffer and sees its end without growing.
  WipedBuffer bytes;
  auto grow_to = [&](std::uint64_t size) {
    bytes.reserve(static_cast<std::size_t>(size));
    bytes.resize(static_cast<std::size_t>(size));
  };
  grow_to(file->size > 0 ? file->size + 1 : std::min<std::uint64_t>(kFirstPiece, max_bytes + 1));
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      // Only a file that grew since it was opened (or reported no size) gets here.
      if (used > max_bytes) {
        bytes.wipe();
        return read_error(FileReadError::Kind::TooLarge, 0, max_bytes);
      }
      grow_to(std::min<std::uint64_t>(max_bytes + 1, std::max<std::uint64_t>(std::uint64_t{used} * 2, kFirstPiece)));
    }
    auto got = read_some(file->fd, std::span<char>(bytes.data() + used, bytes.size() - used));
    if (!got) {
      bytes.wipe();
      return std::unexpected(got.error());
    }
    if (*got == 0) break;
    used += *got;
  }
  bytes.resize(used);
  return bytes;
}

std::expected<void, FileWriteError> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  auto failed = [](int code) { return std::unexpected(FileWriteError{code}); };
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string name = path.filename().native();
  if (name.size() > kMaxNameInTemporary) name.resize(kMaxNameInTemporary);

  // A name of our own that nothing else uses (O_EXCL), in the destination's
  // folder so that the rename stays within one file system.
  std::filesystem::path temporary;
  FileDescriptor file;
  for (int attempt = 0; attempt < 16 && !file; ++attempt) {
    temporary = folder / ("." + name + "." + new_uuid_v4().substr(0, 8) + ".tmp");
    file = FileDescriptor(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!file && errno != EEXIST) return failed(errno);
  }
  if (!file) return failed(EEXIST);
  auto discard = [&](int code) {
    file.reset();
    ::unlink(temporary.c_str());
    return failed(code);
  };

  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return discard(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(file.get()) != 0) return discard(errno);
  if (file.reset() != 0) return discard(errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return discard(errno);
  // Makes the rename itself durable. The new file is in place already, so
  // a folder that cannot be flushed loses nothing that was written.
  if (FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) ::fsync(dir.get());
  return {};
}

}  // namespace quorvel
