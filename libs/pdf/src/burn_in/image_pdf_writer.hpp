// A PDF made of nothing but pages that each show one full-page picture, the
// output of burn-in. Assembled with qpdf from buffers we own: each page's
// pixels are deflated into a wiped buffer right away (one page image is in
// memory at a time) and handed to qpdf only while the file is written. The
// document has a catalog and a page tree and nothing else: no /Info, no
// XMP, no outline, no annotations, no fonts, no text.
#pragma once

#include <quorvel/base/wiped_buffer.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace quorvel::pdf::burn_in {

struct WriterError {
  enum class Kind { Image, PageSize, Document };
  Kind kind = Kind::Document;
  std::string message;
};

class ImageOnlyPdfWriter {
 public:
  ImageOnlyPdfWriter();
  ~ImageOnlyPdfWriter();
  ImageOnlyPdfWriter(const ImageOnlyPdfWriter&) = delete;
  ImageOnlyPdfWriter& operator=(const ImageOnlyPdfWriter&) = delete;

  // `rgba`: 4 bytes per pixel, rows top first; alpha is dropped (pages are
  // rendered on white). The picture is stretched over a page of
  // `width_pt` x `height_pt` points.
  std::expected<void, WriterError> add_page(std::span<const std::uint8_t> rgba, std::uint32_t px_w,
                                            std::uint32_t px_h, float width_pt, float height_pt);

  // The finished file. The writer is spent afterwards.
  std::expected<WipedBuffer, WriterError> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvel::pdf::burn_in
