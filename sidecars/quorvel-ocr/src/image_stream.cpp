#include "image_stream.hpp"

#include "bitmap.hpp"
#include "modes.hpp"
#include "output.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_ocr {
namespace {

// The same bound as a whole input of the other modes.
constexpr std::size_t kMaxImageBytes = std::size_t{256} << 20;
constexpr std::size_t kMaxLengthDigits = 10;

SidecarError stream_error(const char* what) { return SidecarError{std::string("Invalid image stream: ") + what}; }

SidecarError read_failure(int err) {
  return SidecarError{std::string("The input could not be read: ") + std::strerror(err)};
}

// One read() that retries on EINTR: the byte count, 0 at the end of input.
std::expected<std::size_t, SidecarError> read_some(int fd, std::uint8_t* into, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, into, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(read_failure(errno));
  }
}

// The length line of the next image; none at a clean end of input. Read a
// byte at a time: nothing of the image behind it may be taken early.
std::expected<std::optional<std::size_t>, SidecarError> read_length(int fd) {
  std::size_t value = 0;
  std::size_t digits = 0;
  for (;;) {
    std::uint8_t c = 0;
    auto n = read_some(fd, &c, 1);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) {
      if (digits == 0) return std::nullopt;
      return std::unexpected(stream_error("input ended inside a length line"));
    }
    if (c == '\n' && digits > 0) break;
    if (c < '0' || c > '9' || ++digits > kMaxLengthDigits) return std::unexpected(stream_error("bad length line"));
    value = value * 10 + (c - '0');
  }
  if (value > kMaxImageBytes) return std::unexpected(SidecarError::input_too_large());
  return value;
}

std::expected<void, SidecarError> read_exactly(int fd, std::vector<std::uint8_t>& into) {
  for (std::size_t got = 0; got < into.size();) {
    auto n = read_some(fd, into.data() + got, into.size() - got);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return std::unexpected(stream_error("input ended inside an image"));
    got += *n;
  }
  return {};
}

// The image bytes of the stream, zeroed before they are replaced or freed.
class ImageBuffer {
 public:
  ImageBuffer() = default;
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;
  ~ImageBuffer() { wipe_bytes(bytes_); }

  std::vector<std::uint8_t>& take(std::size_t size) {
    wipe_bytes(bytes_);
    bytes_.clear();
    bytes_.resize(size);
    return bytes_;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::expected<void, SidecarError> run_image_stream(int input_fd, Recognizer& recognizer,
                                                   const std::function<void(std::string_view)>& write) {
  ImageBuffer buffer;
  for (;;) {
    auto length = read_length(input_fd);
    if (!length) return std::unexpected(length.error());
    if (!*length) return {};
    std::vector<std::uint8_t>& image = buffer.take(**length);
    if (auto read = read_exactly(input_fd, image); !read) return std::unexpected(read.error());
    auto output = run_image_mode(image, recognizer);
    if (!output) return std::unexpected(output.error());
    std::string line = encode_output(*output);
    line += '\n';
    write(line);
    explicit_bzero(line.data(), line.size());  // the page's text
  }
}

}  // namespace quorvel_ocr
