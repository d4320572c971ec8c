/*
 * Renders chosen regions of a page as crops stacked on white sheets for recognition, and maps the
 * recognised words back to page positions. Regions become pixel crops, crops are packed in order
 * into sheets, and each sheet is encoded as PNG. Each strip records where its crop lies on both
 * the sheet and the page, together with its region's index. Reading a result back therefore needs
 * the very sheet that was recognised.
 */
#include "region_sheet.hpp"

#include "quorvel/pdf/extract.hpp"
#include "recognition_image.hpp"

#include <quorvel/image/image.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvel::pdf::extract {
namespace {

struct Crop {
  std::uint32_t left, top, width, height;
  std::size_t region;
};

// A fraction of 1 or more gives `side` itself, which serves as an exclusive right or bottom edge
// but lies one past the last pixel as a left or top.
std::uint32_t to_px(double fraction, std::uint32_t side) {
  const double v = std::floor(std::clamp(fraction, 0.0, 1.0) * side);
  return static_cast<std::uint32_t>(std::min<double>(v, side));
}

std::vector<Crop> crops_of(std::span<const ocr::NormBox> regions, PixelSize px, float width_pt, float height_pt) {
  // The margin is turned from points into a fraction of the page; the floor of one point avoids
  // dividing by zero.
  const double mx = kRegionMarginPt / std::max(width_pt, 1.0f), my = kRegionMarginPt / std::max(height_pt, 1.0f);
  std::vector<Crop> crops;
  for (std::size_t index = 0; index < regions.size(); ++index) {
    const ocr::NormBox& r = regions[index];
    // Written as a negated comparison so that NaN sizes are skipped along with zero and negative
    // ones.
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) continue;
    const std::uint32_t l = to_px(r.x - mx, px.width), t = to_px(r.y - my, px.height);
    // A sliver thinner than a pixel still gets one. If l is already 1000 on a 1000 px page, the
    // edge becomes 1001, is cut back to 1000 below, and the empty crop is skipped.
    const std::uint32_t rr = std::max(to_px(r.x + r.width + mx, px.width), l + 1);
    const std::uint32_t b = std::max(to_px(r.y + r.height + my, px.height), t + 1);
    const Crop c{l, t, std::min(rr, px.width) - l, std::min(b, px.height) - t, index};
    // A region the size of a large page is left to the page's own reading.
    if (c.width == 0 || c.height == 0 || c.height > kMaxSheetHeightPx ||
        std::uint64_t{c.width} * c.height > kMaxCropPixels) {
      continue;
    }
    crops.push_back(c);
  }
  return crops;
}

Result<RegionSheet, PdfError> render_sheet(const Page& page, PixelSize px, std::span<const Crop> crops) {
  RegionSheet sheet;
  sheet.page_width = px.width;
  sheet.page_height = px.height;
  for (const Crop& c : crops) {
    sheet.width = std::max(sheet.width, c.width);
    if (!sheet.strips.empty()) sheet.height += kRegionGapPx;
    // At this point sheet.height is the top of the new strip. Crops 100 and 50 px high with a gap
    // of g get tops 0 and 100 + g, and the sheet ends at 150 + g.
    sheet.strips.push_back({c.left, c.top, sheet.height, c.width, c.height, c.region});
    sheet.height += c.height;
  }
  if (!image::acceptable_size(sheet.width, sheet.height)) {
    return std::unexpected(PdfError::pdfium("Failed to render PDF page: region sheet too large"));
  }
  image::Image pixels(static_cast<int>(sheet.width), static_cast<int>(sheet.height), 4);
  std::memset(pixels.data(), 0xFF, pixels.size_bytes());  // white paper between the crops
  for (const RegionSheet::Strip& s : sheet.strips) {
    auto bitmap =
        page.render_region_rgba(static_cast<int>(px.width), static_cast<int>(px.height), static_cast<int>(s.page_left),
                                static_cast<int>(s.page_top), static_cast<int>(s.width), static_cast<int>(s.height));
    if (!bitmap) return std::unexpected(PdfError::pdfium("Failed to render PDF page: " + bitmap.error()));
    const std::size_t row = std::size_t{s.width} * 4;
    // Checked before copying, since the loop below reads a full row at each stride step.
    if (bitmap->stride() < static_cast<int>(row) ||
        bitmap->pixels().size() < std::size_t(bitmap->stride()) * s.height) {
      return std::unexpected(PdfError::pdfium("Unexpected RGBA buffer size during page render"));
    }
    for (std::uint32_t y = 0; y < s.height; ++y) {
      std::memcpy(pixels.data() + (std::size_t{s.top} + y) * pixels.stride(),
                  bitmap->pixels().data() + std::size_t(bitmap->stride()) * y, row);
    }
  }  // each crop's bitmap zeroes its pixels as it goes
  // Done once on the finished sheet; the white gaps and right-hand padding stay white.
  normalise_for_recognition(std::span(pixels.data(), pixels.size_bytes()), sheet.width, sheet.height,
                            static_cast<std::size_t>(pixels.stride()));
  auto png = image::encode_png(pixels.view());
  if (!png) return std::unexpected(PdfError::image_encoding(png.error()));
  sheet.png = std::move(*png);
  return sheet;
}

}  // namespace

Result<std::vector<RegionSheet>, PdfError> render_region_sheets(const Page& page,
                                                                std::span<const ocr::NormBox> regions) {
  const PixelSize px = page_pixel_size(page.width(), page.height(), static_cast<float>(kRegionDpi) / 72.0f);
  std::vector<RegionSheet> sheets;
  // The sizes are cast to int for rendering, so larger ones are refused first.
  if (px.width > 0x7FFFFFFF || px.height > 0x7FFFFFFF) {
    return std::unexpected(PdfError::pdfium("Failed to render PDF page: page too large to render"));
  }
  const std::vector<Crop> crops = crops_of(regions, px, page.width(), page.height());
  std::size_t first = 0;
  // Each pass takes at least one crop, so the loop advances even when the next crop does not fit.
  // No usable regions means an empty result, not an error.
  while (first < crops.size()) {
    std::size_t end = first + 1;
    std::uint64_t height = crops[first].height, width = crops[first].width;
    while (end < crops.size()) {
      const std::uint64_t h = height + kRegionGapPx + crops[end].height;
      const std::uint64_t w = std::max<std::uint64_t>(width, crops[end].width);
      // The area is the widest crop times the total height: adding a 3000 x 100 crop to a 1000 x
      // 200 one costs 3000 x (300 + gap) pixels, more than the two areas together.
      if (h > kMaxSheetHeightPx || w * h > image::kMaxPixels) break;
      height = h;
      width = w;
      ++end;
    }
    auto sheet = render_sheet(page, px, std::span(crops).subspan(first, end - first));
    if (!sheet) return std::unexpected(sheet.error());
    sheets.push_back(std::move(*sheet));
    first = end;
  }
  return sheets;
}

RegionReading read_region_sheet(const ocr::OcrDocument& recognised, const RegionSheet& sheet) {
  RegionReading out;
  out.text = recognised.pages.empty() ? recognised.combined_text : recognised.pages.front().text;
  if (sheet.width == 0 || sheet.height == 0 || sheet.page_width == 0 || sheet.page_height == 0) return out;
  const double sw = sheet.width, sh = sheet.height, pw = sheet.page_width, ph = sheet.page_height;
  for (const ocr::OcrPage& p : recognised.pages) {
    for (const ocr::OcrWord& w : p.words) {
      const double x0 = w.bbox.x * sw, y0 = w.bbox.y * sh;
      const double x1 = (w.bbox.x + w.bbox.width) * sw, y1 = (w.bbox.y + w.bbox.height) * sh;
      const double cy = (y0 + y1) / 2;
      for (const RegionSheet::Strip& s : sheet.strips) {
        // A word belongs to the strip holding its vertical centre, so a box reaching slightly into
        // a gap still counts. One centred in a gap matches no strip and is left out of the words.
        if (cy < s.top || cy >= double(s.top) + s.height) continue;
        auto clamp_x = [&](double v) { return std::clamp(v, 0.0, double(s.width)); };
        auto clamp_y = [&](double v) { return std::clamp(v - s.top, 0.0, double(s.height)); };
        // Strips start at the sheet's left edge, so x only needs the page offset: x0 = 50 in a
        // strip with page_left 300 on a 1000 px wide page gives 0.35.
        const double left = (s.page_left + clamp_x(x0)) / pw, right = (s.page_left + clamp_x(x1)) / pw;
        const double top = (s.page_top + clamp_y(y0)) / ph, bottom = (s.page_top + clamp_y(y1)) / ph;
        // Indexed by the caller's region, not by strip. Regions without words stay empty, and the
        // vector may end before the last region.
        if (out.region_texts.size() <= s.region) out.region_texts.resize(s.region + 1);
        std::string& read = out.region_texts[s.region];
        if (!read.empty()) read.push_back(' ');
        read += w.text;
        out.words.push_back(
            {w.text, w.confidence,
             ocr::NormBox::clamped(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
                                   static_cast<float>(bottom - top))});
        break;
      }
    }
  }
  return out;
}

}  // namespace quorvel::pdf::extract
