// TIFF through libtiff, reading from memory.
#include "quorvel/image/image.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace quorvel::image {
namespace {

// libtiff reads through callbacks; this one serves a buffer in memory.
struct MemoryFile {
  std::span<const std::uint8_t> data;
  toff_t pos = 0;
};

tsize_t tiff_read(thandle_t h, tdata_t buf, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  if (size < 0 || f->pos >= f->data.size()) return 0;
  const auto n = std::min<toff_t>(static_cast<toff_t>(size), f->data.size() - f->pos);
  std::memcpy(buf, f->data.data() + f->pos, n);
  f->pos += n;
  return static_cast<tsize_t>(n);
}
tsize_t tiff_write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t tiff_seek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = f->pos;
  else if (whence == SEEK_END) base = f->data.size();
  f->pos = base + offset;
  return f->pos;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<MemoryFile*>(h)->data.size(); }
int tiff_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiff_unmap(thandle_t, tdata_t, toff_t) {}

using TiffHandle = std::unique_ptr<TIFF, void (*)(TIFF*)>;

// "m": no memory mapping of our buffer. The first directory (page) is read.
TiffHandle open_tiff(MemoryFile& file) {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  return TiffHandle(TIFFClientOpen("input", "rm", &file, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                   tiff_map, tiff_unmap),
                    TIFFClose);
}

// The image of the directory `tif` is on.
std::expected<Image, std::string> decode_current(TIFF* tif) {
  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
    return std::unexpected(std::string("TIFF without an image size"));
  }
  if (!acceptable_size(width, height)) return std::unexpected(std::string("TIFF too large"));
  char why[1024];
  if (!TIFFRGBAImageOK(tif, why)) return std::unexpected(std::string("unsupported TIFF layout"));
  Image raster(static_cast<int>(width), static_cast<int>(height), 4);
  // The pixels as stored, first row first, like every other format here (no
  // orientation is applied to any image). Asking for the file's own
  // orientation is what makes libtiff flip nothing: asking for top-left
  // flips, and for the transposed orientations that gives a mirror image.
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;
  if (!TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<std::uint32_t*>(raster.data()), orientation,
                                 /*stop on error*/ 1)) {
    return std::unexpected(std::string("damaged TIFF data"));
  }
  // Packed ABGR words; compose onto white like the other formats.
  Image out(static_cast<int>(width), static_cast<int>(height), 3);
  const auto* px = reinterpret_cast<const std::uint32_t*>(raster.data());
  std::uint8_t* dst = out.data();
  for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
    const std::uint32_t p = px[i];
    const std::uint32_t a = TIFFGetA(p);
    const auto over_white = [a](std::uint32_t c) { return static_cast<std::uint8_t>(c + (255 - a)); };
    dst[3 * i] = over_white(TIFFGetR(p));  // premultiplied by libtiff
    dst[3 * i + 1] = over_white(TIFFGetG(p));
    dst[3 * i + 2] = over_white(TIFFGetB(p));
  }
  return out;
}

}  // namespace

bool looks_like_tiff(std::span<const std::uint8_t> data) noexcept {
  if (data.size() < 4) return false;
  const std::string_view head(reinterpret_cast<const char*>(data.data()), 4);
  return head == std::string_view("II*\0", 4) || head == std::string_view("MM\0*", 4) ||
         head == std::string_view("II+\0", 4) || head == std::string_view("MM\0+", 4);
}

std::expected<Image, std::string> decode_tiff(std::span<const std::uint8_t> data) {
  MemoryFile file{data};
  TiffHandle tif = open_tiff(file);
  if (!tif) return std::unexpected(std::string("not a readable TIFF"));
  return decode_current(tif.get());
}

struct TiffPages::State {
  MemoryFile file;
  TiffHandle tif{nullptr, TIFFClose};
  std::size_t count = 0;
  std::size_t decoded = 0;
};

TiffPages::TiffPages(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
TiffPages::TiffPages(TiffPages&&) noexcept = default;
TiffPages& TiffPages::operator=(TiffPages&&) noexcept = default;
TiffPages::~TiffPages() = default;

std::size_t TiffPages::count() const noexcept { return state_->count; }

std::expected<TiffPages, std::string> TiffPages::open(std::span<const std::uint8_t> data, std::size_t max_pages) {
  auto state = std::make_unique<State>();
  state->file.data = data;
  state->tif = open_tiff(state->file);
  if (!state->tif) return std::unexpected(std::string("not a readable TIFF"));
  // Counted first, so that a file of too many pages is known before any
  // work on them, and never further than one past the limit; libtiff ends
  // a chain of directories that loops back.
  std::size_t pages = 1;
  while (pages <= max_pages && TIFFReadDirectory(state->tif.get())) ++pages;
  if (!TIFFSetDirectory(state->tif.get(), 0)) return std::unexpected(std::string("damaged TIFF data"));
  state->count = pages;
  return TiffPages(std::move(state));
}

std::expected<Image, std::string> TiffPages::decode_next() {
  State& s = *state_;
  if (s.decoded >= s.count) return std::unexpected(std::string("no more TIFF pages"));
  if (s.decoded > 0 && !TIFFReadDirectory(s.tif.get())) return std::unexpected(std::string("damaged TIFF data"));
  ++s.decoded;
  return decode_current(s.tif.get());
}

std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> data) {
  if (looks_like_png(data)) return decode_png(data);
  if (looks_like_jpeg(data)) return decode_jpeg(data);
  if (looks_like_tiff(data)) return decode_tiff(data);
  return std::unexpected(std::string("unsupported image format"));
}

}  // namespace quorvel::image
