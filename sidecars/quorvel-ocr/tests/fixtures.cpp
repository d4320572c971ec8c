/*
 * Draws known text with Cairo and returns the finished document as the bytes of a file, held in a
 * string. Plain pictures start in text_picture, and the encoders other than PNG take their pixels
 * from rgb_rows, while PDF pages are drawn straight onto a PDF surface that streams its output
 * through append. TIFF alone goes by way of a temporary file. make_photo and photo_ink_box share
 * one set of page constants, one rotation and one font setup, so that a measured box matches the
 * drawn ink; a change to the layout of one has to reach the other.
 */
#include "fixtures.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace quorvel_ocr::testing {
namespace {

// Cairo hands over its output in pieces, so this adds to the string rather than replacing it. The
// closure must point to a std::string that lives until the surface has written its last byte.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Cairo places text by its baseline, so the first line sits one font size below `top`. With size
// 14 and top 60 the baselines are 74, 99.2, 124.4 and so on. Lines are not wrapped: a long one
// runs off the page.
void draw_lines(cairo_t* cr, const std::vector<std::string>& lines, double size, double left, double top) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  double y = top + size;
  for (const auto& line : lines) {
    cairo_move_to(cr, left, y);
    cairo_show_text(cr, line.c_str());
    y += size * 1.8;
  }
}

using Surface = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;
using Context = std::unique_ptr<cairo_t, void (*)(cairo_t*)>;

// Type and margins grow with the picture: 1240 × 1754 pixels give type of about 35 pixels, a left
// margin of 103 and a top margin of 146.
Surface text_picture(const std::vector<std::string>& lines, int width, int height) {
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
  Context cr(cairo_create(s.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  draw_lines(cr.get(), lines, height / 50.0, width / 12.0, height / 12.0);
  // Cairo may still hold pending drawing; it has to reach the pixel buffer before rgb_rows reads
  // that memory directly.
  cairo_surface_flush(s.get());
  return s;
}

// Packs the picture into rows of three bytes a pixel with no padding, which is the layout the
// JPEG, TIFF and PNM branches count on. The source must be a 32-bit image surface.
std::vector<std::uint8_t> rgb_rows(cairo_surface_t* s) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t p;
      // An RGB24 pixel is a 32-bit word in native byte order with red in bits 16 to 23. Loading
      // the whole word lets the shifts below work on either byte order. Source rows are `stride`
      // bytes apart, not w * 4.
      std::memcpy(&p, data + y * stride + 4 * x, 4);
      std::uint8_t* o = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      o[0] = static_cast<std::uint8_t>(p >> 16);
      o[1] = static_cast<std::uint8_t>(p >> 8);
      o[2] = static_cast<std::uint8_t>(p);
    }
  }
  return rgb;
}

std::string encode_jpeg(cairo_surface_t* s) {
  const auto rgb = rgb_rows(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A null buffer with size 0 makes TurboJPEG allocate the output, which is why it is copied and
  // then released with tjFree. Quality 92 without chroma subsampling keeps letter edges crisp.
  if (tjCompress2(tj, rgb.data(), w, w * 3, h, TJPF_RGB, &out, &size, TJSAMP_444, 92, 0) != 0) {
    throw std::runtime_error("jpeg encoding failed");
  }
  std::string bytes(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

// One directory (page) a surface, as a scanner writes a multi-page file.
std::string encode_tiff_pages(const std::vector<cairo_surface_t*>& surfaces) {
  // mkstemp replaces the X's in place, so this must be a writable array; the resulting name is
  // used again to read the file back and to remove it.
  char path[] = "/tmp/quorvel-ocr-fixture-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("no temporary file");
  TIFF* tif = TIFFFdOpen(fd, path, "w");
  for (std::size_t page = 0; page < surfaces.size(); ++page) {
    cairo_surface_t* s = surfaces[page];
    const auto rgb = rgb_rows(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // TIFFWriteDirectory starts a fresh directory, so the tags have to be set again for every
    // page.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    // Only a file of several pages carries page tags. Numbers count from 0 beside the total: two
    // pages get 0 of 2 and 1 of 2.
    if (surfaces.size() > 1) {
      TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(page),
                   static_cast<std::uint16_t>(surfaces.size()));
    }
    for (int y = 0; y < h; ++y) {
      TIFFWriteScanline(tif, const_cast<std::uint8_t*>(&rgb[static_cast<std::size_t>(y) * w * 3]), y, 0);
    }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);  // closes fd
  std::string bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  std::remove(path);
  return bytes;
}

std::string encode_tiff(cairo_surface_t* s) { return encode_tiff_pages({s}); }

}  // namespace

std::string make_tiff_pages(const std::vector<std::vector<std::string>>& pages, int width, int height) {
  // Owns the surfaces until encoding is done; `surfaces` merely borrows them. Growth of this
  // vector moves the owners, not the surfaces, so the raw pointers stay valid.
  std::vector<Surface> pictures;
  std::vector<cairo_surface_t*> surfaces;
  for (const auto& lines : pages) {
    pictures.push_back(text_picture(lines, width, height));
    surfaces.push_back(pictures.back().get());
  }
  return encode_tiff_pages(surfaces);
}

std::string make_pdf(const std::vector<PageLayout>& pages) {
  std::string bytes;
  // The surface needs a size at creation, even for an empty list; the loop then sets the size page
  // by page.
  const double w0 = pages.empty() ? 612 : pages[0].width_pt, h0 = pages.empty() ? 792 : pages[0].height_pt;
  Surface pdf(cairo_pdf_surface_create_for_stream(append, &bytes, w0, h0), cairo_surface_destroy);
  Context cr(cairo_create(pdf.get()), cairo_destroy);
  for (const auto& page : pages) {
    // Cairo wants the size set before anything is drawn on the current page.
    cairo_pdf_surface_set_size(pdf.get(), page.width_pt, page.height_pt);
    if (page.text_layer) {
      draw_lines(cr.get(), page.lines, 14, 60, 60);
    } else {
      // A scan: the text as pixels at 150 dpi, placed over the whole page.
      const int w = static_cast<int>(page.width_pt * 150 / 72), h = static_cast<int>(page.height_pt * 150 / 72);
      // A page of 612 × 792 points becomes 1275 × 1650 pixels, and the scale of 0.48 below brings
      // 1275 back to 612 points. The restore undoes that scale, so later pages are drawn in points
      // again.
      Surface picture = text_picture(page.lines, w, h);
      cairo_save(cr.get());
      cairo_scale(cr.get(), 72.0 / 150, 72.0 / 150);
      cairo_set_source_surface(cr.get(), picture.get(), 0, 0);
      cairo_paint(cr.get());
      cairo_restore(cr.get());
    }
    cairo_show_page(cr.get());
  }
  cr.reset();
  // Finishing writes the end of the PDF through append. It must happen before the return, since
  // the surface's destructor would run only after the result is taken.
  cairo_surface_finish(pdf.get());
  return bytes;
}

std::string make_image(ImageFormat format, const std::vector<std::string>& lines, int width, int height) {
  Surface picture = text_picture(lines, width, height);
  switch (format) {
    case ImageFormat::Png: {
      std::string bytes;
      cairo_surface_write_to_png_stream(picture.get(), append, &bytes);
      return bytes;
    }
    case ImageFormat::Jpeg:
      return encode_jpeg(picture.get());
    case ImageFormat::Tiff:
      return encode_tiff(picture.get());
    case ImageFormat::Pnm: {
      const auto rgb = rgb_rows(picture.get());
      return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
             std::string(rgb.begin(), rgb.end());
    }
  }
  return {};
}

namespace {

// The photographed letter's page and type (make_photo, photo_ink_box).
constexpr int kPhotoWidth = 1654, kPhotoHeight = 2339;
constexpr double kPhotoLeft = 200, kPhotoFirstBaseline = 240;
// Points to pixels at 200 dpi: 11 pt is about 30.6 pixels.
constexpr double kPhotoFontSize = 11 * 200 / 72.0;

// The sheet turned clockwise by `degrees` about the picture's centre; also
// what glyph advances are hinted in, so it comes before any text is measured.
void turn_photo(cairo_t* cr, double degrees) {
  // Cairo applies the last call to a point first: the centre (827, 1169.5) moves to the origin,
  // the point is turned, then moved back.
  cairo_translate(cr, kPhotoWidth / 2.0, kPhotoHeight / 2.0);
  cairo_rotate(cr, degrees * M_PI / 180.0);  // y points down: positive turns clockwise
  cairo_translate(cr, -kPhotoWidth / 2.0, -kPhotoHeight / 2.0);
}

void set_photo_type(cairo_t* cr) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kPhotoFontSize);
}

}  // namespace

std::string make_photo(const std::vector<std::string>& lines, double degrees, double leading_pt) {
  Surface photo(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPhotoWidth, kPhotoHeight), cairo_surface_destroy);
  Context cr(cairo_create(photo.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), 0.9, 0.9, 0.88);
  cairo_paint(cr.get());
  turn_photo(cr.get(), degrees);
  cairo_set_source_rgb(cr.get(), 0.97, 0.97, 0.96);  // the sheet
  cairo_rectangle(cr.get(), 40, 40, kPhotoWidth - 80, kPhotoHeight - 80);
  cairo_fill(cr.get());
  cairo_set_source_rgb(cr.get(), 0.1, 0.1, 0.12);
  set_photo_type(cr.get());
  double baseline = kPhotoFirstBaseline;
  for (const auto& line : lines) {
    cairo_move_to(cr.get(), kPhotoLeft, baseline);
    cairo_show_text(cr.get(), line.c_str());
    // The default 15 pt is about 41.7 pixels, giving baselines at 240, 281.7, 323.3.
    baseline += leading_pt * 200 / 72.0;
  }
  cr.reset();
  cairo_surface_flush(photo.get());
  std::string bytes;
  cairo_surface_write_to_png_stream(photo.get(), append, &bytes);
  return bytes;
}

// Measures on a 1 × 1 surface, as nothing is drawn. A line index out of range throws
// std::out_of_range.
PixelRect photo_ink_box(const std::vector<std::string>& lines, double degrees, double leading_pt, std::size_t line,
                        const std::string& word) {
  const std::size_t at = lines.at(line).find(word);
  if (at == std::string::npos) throw std::invalid_argument("the word is not on that line");
  Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1), cairo_surface_destroy);
  Context cr(cairo_create(scratch.get()), cairo_destroy);
  turn_photo(cr.get(), degrees);
  set_photo_type(cr.get());
  cairo_text_extents_t before{}, ink{};
  // The advance, unlike the ink width, counts the blanks just before the word.
  cairo_text_extents(cr.get(), lines[line].substr(0, at).c_str(), &before);
  cairo_text_extents(cr.get(), word.c_str(), &ink);
  // The word's ink on the upright sheet, then turned as make_photo turns it.
  const double left = kPhotoLeft + before.x_advance + ink.x_bearing;
  const double top = kPhotoFirstBaseline + static_cast<double>(line) * leading_pt * 200 / 72.0 + ink.y_bearing;
  const double cx = kPhotoWidth / 2.0, cy = kPhotoHeight / 2.0;
  const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
  // Starts inside out, so the first corner sets all four sides.
  PixelRect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const double x : {left, left + ink.width}) {
    for (const double y : {top, top + ink.height}) {
      // The same turn as turn_photo, by hand: at 90 degrees a point 10 pixels right of the centre
      // lands 10 pixels below it.
      const double tx = cx + c * (x - cx) - s * (y - cy), ty = cy + s * (x - cx) + c * (y - cy);
      box = {std::min(box.left, tx), std::min(box.top, ty), std::max(box.right, tx), std::max(box.bottom, ty)};
    }
  }
  return box;
}

}  // namespace quorvel_ocr::testing
