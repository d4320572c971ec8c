// The picture sizes that compressed image data declares for itself, read
// from the codec's own headers before any decoder sees the data. A PDF image
// dictionary's /Width and /Height need not agree with them, and the decoders
// (libjpeg, OpenJPEG, Poppler's JBIG2 reader) allocate by the codec's sizes.
//
//   auto sizes = jpx_sizes(data);        // nullopt: no header where one must be
//   for (const CodedSize& s : *sizes) if (s.width * s.height > limit) refuse();
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvel::pdfbudget {

struct CodedSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t components = 1;  // samples a pixel (JPEG and JPEG 2000)
};

// JPEG (DCTDecode): the frame header (SOFn). Needs the bytes up to it.
std::optional<CodedSize> jpeg_size(std::span<const std::uint8_t> data);

// JPEG 2000 (JPXDecode): the image area of the codestream's SIZ marker,
// either a bare codestream or the one inside a JP2 file's jp2c box.
std::optional<CodedSize> jpx_size(std::span<const std::uint8_t> data);

// JBIG2 (JBIG2Decode, embedded stream as PDF stores it): every bitmap the
// segments ask for (page information, the regions, pattern dictionaries'
// collective bitmaps, halftone grids). nullopt when the segment headers cannot
// be walked to the end, so a size could hide behind them.
std::optional<std::vector<CodedSize>> jbig2_sizes(std::span<const std::uint8_t> data);

}  // namespace quorvel::pdfbudget
