// Whole files in and out: the one place where the program opens, by name, a
// file it reads (documents, settings, model files) or replaces (settings,
// exports).
//
//   auto bytes = quorvel::read_whole_file(path, quorvel::mebibytes(256));
//   if (!bytes) return fail(bytes.error().message());  // e.g. "file too large (more than 256 MiB)"
//   use(bytes->view());                                  // zeroed when `bytes` goes
//
//   if (auto written = quorvel::write_file_atomically(path, text); !written)
//     return fail(written.error().message());          // the system's text
//
// Reading opens without blocking, so a FIFO or a device under a document's
// name answers at once instead of hanging the caller; checks on the open
// descriptor (not the name, which can be swapped meanwhile) that it is a
// regular file; refuses a file larger than the limit before reading a byte
// (a sparse file can claim gigabytes it does not hold) and stops should it
// grow past the limit while being read; retries reads that a signal
// interrupted. The bytes land in a WipedBuffer and nowhere else.
//
// Writing goes to a new temporary file in the destination's folder, which is
// flushed to disk, renamed over the destination, and the folder flushed
// after it: a crash or a full disk leaves the old file or the new one, never
// a mix, and a failure leaves no temporary file behind. The new file gets
// read and write permission for everyone, reduced by the process's
// file-creation mask. A link at the destination is replaced, not followed.
//
// Error texts name the failure, never a byte of the file.
#pragma once

#include <quorvel/base/wiped_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

[[nodiscard]] constexpr std::uint64_t mebibytes(std::uint64_t n) noexcept { return n << 20; }

struct FileReadError {
  enum class Kind {
    CannotOpen,      // os_error: why open(2) failed (missing, no access, ...)
    NotRegularFile,  // a FIFO, a device, a socket; a folder carries os_error EISDIR
    TooLarge,        // limit: the largest size accepted, in bytes
    ReadFailed,      // os_error: why read(2) failed
  };

  Kind kind = Kind::ReadFailed;
  int os_error = 0;  // 0 only for what the reader itself refused (not a regular file, too large)
  std::uint64_t limit = 0;

  // The system's text when there is an os_error ("No such file or
  // directory", "Is a directory"), else "not a regular file" or
  // "file too large (more than 256 MiB)".
  [[nodiscard]] std::string message() const;

  friend bool operator==(const FileReadError&, const FileReadError&) = default;
};

struct FileWriteError {
  int os_error = 0;

  // The system's text ("No space left on device").
  [[nodiscard]] std::string message() const;
};

// "256 MiB", "64 KiB" or "1000 bytes": how the limits are written in texts.
[[nodiscard]] std::string size_text(std::uint64_t bytes);

// An open file descriptor, closed when the owner goes.
class FileDescriptor {
 public:
  FileDescriptor() noexcept = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  ~FileDescriptor() { reset(); }

  [[nodiscard]] int get() const noexcept { return fd_; }
  [[nodiscard]] explicit operator bool() const noexcept { return fd_ >= 0; }
  int release() noexcept;
  // Closes the descriptor; the result of close(2), 0 when there was none.
  int reset() noexcept;

 private:
  int fd_ = -1;
};

// A regular file opened for reading, with its size when it was opened. For
// readers that stream a file rather than hold it (hashing a model file).
struct RegularFile {
  FileDescriptor fd;
  std::uint64_t size = 0;
};
std::expected<RegularFile, FileReadError> open_regular_file(const std::filesystem::path& path);

// Up to buffer.size() bytes from the current position; 0 at the end of the
// file. Interrupted reads are retried.
std::expected<std::size_t, FileReadError> read_some(const FileDescriptor& fd, std::span<char> buffer);

// The whole file, at most `max_bytes` long.
std::expected<WipedBuffer, FileReadError> read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes);

std::expected<void, FileWriteError> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quorvel
