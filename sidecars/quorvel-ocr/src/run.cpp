#include "run.hpp"

#include "bitmap.hpp"
#include "command_line.hpp"
#include "image_stream.hpp"
#include "modes.hpp"
#include "output.hpp"
#include "recognizer.hpp"

#include <quorvel/base/file.hpp>

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

#include <vector>

namespace quorvel_ocr {
namespace {

// Documents longer than this are refused before any work.
constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;

// The whole input, held once; zeroed before it is released.
class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() { wipe_bytes(bytes_); }

  // Reads `fd` to its end; false with errno set on a read error, or with
  // errno EFBIG past kMaxInputBytes.
  bool read_all(int fd) {
    for (;;) {
      if (bytes_.size() > kMaxInputBytes) {
        errno = EFBIG;
        return false;
      }
      if (bytes_.size() == bytes_.capacity()) {
        grow(std::min(std::max<std::size_t>(bytes_.capacity() * 2, 64 * 1024), kMaxInputBytes + 1));
      }
      const std::size_t used = bytes_.size();
      bytes_.resize(bytes_.capacity());
      const ssize_t n = ::read(fd, bytes_.data() + used, bytes_.size() - used);
      if (n < 0) {
        bytes_.resize(used);
        if (errno == EINTR) continue;
        return false;
      }
      bytes_.resize(used + static_cast<std::size_t>(n));
      if (n == 0) return true;
    }
  }

  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  // Growing by hand so that the block we leave is zeroed first.
  void grow(std::size_t capacity) {
    std::vector<std::uint8_t> bigger;
    bigger.reserve(capacity);
    bigger.assign(bytes_.begin(), bytes_.end());
    wipe_bytes(bytes_);
    bytes_.swap(bigger);
  }

  std::vector<std::uint8_t> bytes_;
};

// Followed by the platform's description; the path stays out of the message.
const std::string kUnreadable = "The input file could not be read: ";

SidecarError read_error(int err) {
  if (err == EFBIG) return SidecarError::input_too_large();
  return SidecarError{kUnreadable + std::strerror(err)};
}

}  // namespace

std::expected<std::string, SidecarError> run(std::span<const std::string_view> args,
                                             const std::function<void(std::string_view)>& stream_output) {
  auto settings = parse_command_line(args);
  if (!settings) return std::unexpected(settings.error());

  Recognizer recognizer;
  if (settings->list_languages) return encode_languages(recognizer.supported_languages());
  if (settings->image_stream) {
    auto streamed = run_image_stream(STDIN_FILENO, recognizer, stream_output);
    if (!streamed) return std::unexpected(streamed.error());
    return std::string();
  }

  Input input;
  if (settings->stdin_input) {
    if (!input.read_all(STDIN_FILENO)) return std::unexpected(read_error(errno));
  } else if (!settings->path.empty()) {
    // Only a regular file, opened without blocking (a FIFO would wait for a
    // writer), and one past the limit is refused from its size alone.
    auto file = quorvel::open_regular_file(settings->path);
    if (!file) return std::unexpected(SidecarError{kUnreadable + file.error().message()});
    if (file->size > kMaxInputBytes) return std::unexpected(SidecarError::input_too_large());
    if (!input.read_all(file->fd.get())) return std::unexpected(read_error(errno));
  } else {
    return std::unexpected(SidecarError::invalid_args());
  }

  auto output = settings->image
                    ? run_image_mode(input.bytes(), recognizer)
                    : run_pdf_mode(input.bytes(), settings->threshold, settings->force_ocr, recognizer);
  if (!output) return std::unexpected(output.error());
  return encode_output(*output);
}

}  // namespace quorvel_ocr
