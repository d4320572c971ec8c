// The sidecar's standard output carries exactly one JSON value and its
// standard error exactly one failure message. The libraries it runs
// (Tesseract, Leptonica, libtiff, GLib, Poppler) print warnings of their own,
// so file descriptors 1 and 2 point at /dev/null while they work; the
// originals are kept for the final write.
#pragma once

#include <string_view>

namespace quorvel_ocr {

class StandardStreams {
 public:
  static StandardStreams silence();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;
  StandardStreams(StandardStreams&&) noexcept;
  ~StandardStreams();

  void write_output(std::string_view bytes) const;
  void write_error(std::string_view bytes) const;

 private:
  StandardStreams(int out, int err) : out_(out), err_(err) {}
  int out_;
  int err_;
};

}  // namespace quorvel_ocr
