#include "image_decode.hpp"

#include <leptonica/allheaders.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <cstring>
#include <memory>

namespace quorvel_ocr {
namespace {

bool starts_with(std::span<const std::uint8_t> data, std::string_view magic) {
  return data.size() >= magic.size() && std::memcmp(data.data(), magic.data(), magic.size()) == 0;
}

std::optional<Bitmap> decode_png(std::span<const std::uint8_t> data) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return std::nullopt;
  struct Free {
    png_image* p;
    ~Free() { png_image_free(p); }
  } free_image{&image};
  if (!acceptable_size(image.width, image.height)) return std::nullopt;
  // libpng reads 16-bit samples without gamma information as linear light;
  // writers mean them as sRGB like 8-bit ones, and read as linear, dark text
  // turns pale. A gAMA or sRGB chunk still decides where there is one.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  const bool grey = (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
  image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;  // alpha composed onto white
  Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height), grey ? 1 : 3);
  const png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, bitmap.data(), bitmap.stride(), nullptr)) return std::nullopt;
  return bitmap;
}

// TurboJPEG turns no CMYK into RGB. Its CMYK samples are stored inverted, as
// Adobe's are (255 is no ink), so each channel times the key gives the RGB
// value, the plain conversion without a colour profile.
std::optional<Bitmap> decode_cmyk_jpeg(tjhandle handle, std::span<const std::uint8_t> data, int width, int height) {
  Bitmap cmyk(width, height, 4);
  if (tjDecompress2(handle, const_cast<unsigned char*>(data.data()), static_cast<unsigned long>(data.size()),
                    cmyk.data(), width, cmyk.stride(), height, TJPF_CMYK, TJFLAG_STOPONWARNING) != 0) {
    return std::nullopt;
  }
  Bitmap rgb(width, height, 3);
  const std::uint8_t* in = cmyk.data();
  std::uint8_t* out = rgb.data();
  for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
    const unsigned k = in[4 * i + 3];
    for (int c = 0; c < 3; ++c) out[3 * i + c] = static_cast<std::uint8_t>((in[4 * i + c] * k + 127) / 255);
  }
  return rgb;
}

std::optional<Bitmap> decode_jpeg(std::span<const std::uint8_t> data) {
  std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
  if (!handle) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  auto* bytes = const_cast<unsigned char*>(data.data());  // TurboJPEG 2.1 takes non-const input
  const auto size = static_cast<unsigned long>(data.size());
  if (tjDecompressHeader3(handle.get(), bytes, size, &width, &height, &subsampling, &colorspace) != 0) {
    return std::nullopt;
  }
  if (width <= 0 || height <= 0 || !acceptable_size(width, height)) return std::nullopt;
  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) return decode_cmyk_jpeg(handle.get(), data, width, height);
  const bool grey = colorspace == TJCS_GRAY;
  Bitmap bitmap(width, height, grey ? 1 : 3);
  // A warning (a truncated or damaged stream) leaves part of the image
  // undecoded: that is a failure, not a page to recognise.
  if (tjDecompress2(handle.get(), bytes, size, bitmap.data(), width, bitmap.stride(), height,
                    grey ? TJPF_GRAY : TJPF_RGB, TJFLAG_STOPONWARNING) != 0) {
    return std::nullopt;
  }
  return bitmap;
}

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

std::optional<Bitmap> decode_tiff(std::span<const std::uint8_t> data) {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  MemoryFile file{data};
  // "m": no memory mapping of our buffer; only the first directory is read.
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(
      TIFFClientOpen("input", "rm", &file, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                     tiff_map, tiff_unmap),
      TIFFClose);
  if (!tif) return std::nullopt;
  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) || !acceptable_size(width, height)) {
    return std::nullopt;
  }
  char why[1024];
  if (!TIFFRGBAImageOK(tif.get(), why)) return std::nullopt;
  std::vector<std::uint8_t> raster(static_cast<std::size_t>(width) * height * 4);
  struct Wipe {
    std::vector<std::uint8_t>& v;
    ~Wipe() { Bitmap::wipe(v); }
  } wipe_raster{raster};
  // The pixels as stored, first row first, like every other format here (no
  // orientation is applied to any image). Asking for the file's own
  // orientation is what makes libtiff flip nothing: asking for top-left
  // flips, and for the transposed orientations that gives a mirror image.
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
  if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;
  if (!TIFFReadRGBAImageOriented(tif.get(), width, height, reinterpret_cast<std::uint32_t*>(raster.data()),
                                 orientation, /*stop on error*/ 1)) {
    return std::nullopt;
  }
  // Packed ABGR words; compose onto white like the other formats.
  Bitmap bitmap(static_cast<int>(width), static_cast<int>(height), 3);
  const auto* px = reinterpret_cast<const std::uint32_t*>(raster.data());
  std::uint8_t* out = bitmap.data();
  for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
    const std::uint32_t p = px[i];
    const std::uint32_t a = TIFFGetA(p);
    const auto over_white = [a](std::uint32_t c) { return static_cast<std::uint8_t>(c + (255 - a)); };
    out[3 * i] = over_white(TIFFGetR(p));  // premultiplied by libtiff
    out[3 * i + 1] = over_white(TIFFGetG(p));
    out[3 * i + 2] = over_white(TIFFGetB(p));
  }
  return bitmap;
}

// Formats beyond the three above (BMP, GIF, WebP, PNM, JPEG 2000) through
// Leptonica, whose header reader gives the size before any pixel is decoded.
std::optional<Bitmap> decode_other(std::span<const std::uint8_t> data) {
  l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormapped = 0;
  if (pixReadHeaderMem(data.data(), data.size(), &format, &width, &height, &bps, &spp, &colormapped) != 0) {
    return std::nullopt;
  }
  if (width <= 0 || height <= 0 || !acceptable_size(width, height)) return std::nullopt;
  const auto destroy = [](PIX* p) { pixDestroy(&p); };
  std::unique_ptr<PIX, decltype(destroy)> pix(pixReadMem(data.data(), data.size()), destroy);
  if (!pix) return std::nullopt;
  std::unique_ptr<PIX, decltype(destroy)> rgb(pixConvertTo32(pix.get()), destroy);
  if (!rgb || pixGetWidth(rgb.get()) != width || pixGetHeight(rgb.get()) != height) return std::nullopt;
  // Alpha (unassociated, in the low byte) is composed onto white like the
  // other formats: transparent pixels often hold black.
  const bool has_alpha = pixGetSpp(rgb.get()) == 4;
  Bitmap bitmap(width, height, 3);
  const l_uint32* words = pixGetData(rgb.get());
  const l_int32 wpl = pixGetWpl(rgb.get());
  for (l_int32 y = 0; y < height; ++y) {
    const l_uint32* row = words + static_cast<std::size_t>(y) * wpl;
    std::uint8_t* out = bitmap.data() + static_cast<std::size_t>(y) * bitmap.stride();
    for (l_int32 x = 0; x < width; ++x) {
      const std::uint32_t a = has_alpha ? (row[x] & 0xFF) : 255;
      const auto over_white = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
      };
      out[3 * x] = over_white((row[x] >> 24) & 0xFF);  // Leptonica keeps red in the high byte
      out[3 * x + 1] = over_white((row[x] >> 16) & 0xFF);
      out[3 * x + 2] = over_white((row[x] >> 8) & 0xFF);
    }
  }
  explicit_bzero(pixGetData(rgb.get()), static_cast<std::size_t>(wpl) * 4 * height);
  return bitmap;
}

}  // namespace

std::optional<Bitmap> decode_image(std::span<const std::uint8_t> data) {
  if (starts_with(data, "\x89PNG\r\n\x1a\n")) return decode_png(data);
  if (starts_with(data, "\xFF\xD8\xFF")) return decode_jpeg(data);
  if (starts_with(data, std::string_view("II*\0", 4)) || starts_with(data, std::string_view("MM\0*", 4)) ||
      starts_with(data, std::string_view("II+\0", 4)) || starts_with(data, std::string_view("MM\0+", 4))) {
    return decode_tiff(data);
  }
  return decode_other(data);
}

}  // namespace quorvel_ocr
