// Documents made at test time with Cairo: pages of known text as PDF (with
// or without a text layer) and as PNG, JPEG, TIFF and PNM images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel_ocr::testing {

struct PageLayout {
  std::vector<std::string> lines;
  bool text_layer = true;  // false: the page is a picture of its text
  double width_pt = 612;
  double height_pt = 792;
};

std::string make_pdf(const std::vector<PageLayout>& pages);

enum class ImageFormat { Png, Jpeg, Tiff, Pnm };
// An image of `width` × `height` pixels with the lines drawn in black.
std::string make_image(ImageFormat format, const std::vector<std::string>& lines, int width, int height);
// A TIFF of one page (directory) for each entry of `pages`, each of
// `width` × `height` pixels with its lines drawn in black.
std::string make_tiff_pages(const std::vector<std::vector<std::string>>& pages, int width, int height);

// A photographed letter: an A4 page at 200 dpi (1654 × 2339 pixels) with
// `lines` set as a letter sets them (11 pt type, `leading_pt` apart, left
// aligned), turned clockwise by `degrees` on grey paper; PNG.
std::string make_photo(const std::vector<std::string>& lines, double degrees, double leading_pt = 15);

// Pixels, origin top-left.
struct PixelRect {
  double left = 0, top = 0, right = 0, bottom = 0;
};
// Where the ink of `word` (its first occurrence on `lines[line]`) lies in
// make_photo's picture of the same arguments: the bounding box of the
// turned glyph extents.
PixelRect photo_ink_box(const std::vector<std::string>& lines, double degrees, double leading_pt, std::size_t line,
                        const std::string& word);

}  // namespace quorvel_ocr::testing
