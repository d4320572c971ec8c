// Regions of a page recognised on their own. Whole-page recognition drops
// small or coloured regions (a filled field, a note on a yellow box) that it
// reads exactly when they are cut out; so each region is rendered alone at
// 300 dpi with a margin, normalised for recognition, and the crops are
// stacked one under the other with blank gaps into a sheet: one recognition
// call reads every region of the page. The words read on a sheet are then
// mapped back to the page.
//
//   auto sheets = render_region_sheets(page, regions);        // PDFium, this thread
//   for (auto& sheet : *sheets) {
//     auto read = provider.ocr_image_bytes(sheet.png.bytes());  // any thread
//     RegionReading r = read_region_sheet(*read, sheet);        // pure
//   }
#pragma once

#include "quorvel/pdf/error.hpp"
#include "quorvel/pdf/pdfium.hpp"

#include <quorvel/base/result.hpp>
#include <quorvel/base/wiped_buffer.hpp>
#include <quorvel/ocr/records.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvel::pdf::extract {

inline constexpr std::uint16_t kRegionDpi = 300;
inline constexpr double kRegionMarginPt = 4.0;
inline constexpr std::uint32_t kRegionGapPx = 60;
// A sheet grows to at most this height; more regions start another sheet.
inline constexpr std::uint32_t kMaxSheetHeightPx = 12000;
// Crops above this many pixels (a whole A4 page at 300 dpi is 8.7 million)
// are not read again.
inline constexpr std::uint64_t kMaxCropPixels = std::uint64_t{1} << 24;

struct RegionSheet {
  // One crop: the page pixels it shows (at kRegionDpi) and where it sits.
  struct Strip {
    std::uint32_t page_left = 0, page_top = 0;  // in the page at kRegionDpi
    std::uint32_t top = 0;                      // first row in the sheet
    std::uint32_t width = 0, height = 0;
    std::size_t region = 0;  // index into the regions asked for
  };
  WipedBuffer png;
  std::uint32_t width = 0, height = 0;
  std::uint32_t page_width = 0, page_height = 0;  // the page at kRegionDpi
  std::vector<Strip> strips;
};

// Regions in normalised page coordinates; those without area are left out.
// No sheet when no region is left.
Result<std::vector<RegionSheet>, PdfError> render_region_sheets(const Page& page,
                                                                std::span<const ocr::NormBox> regions);

struct RegionReading {
  std::string text;                 // as recognised, lines split by '\n'
  std::vector<ocr::OcrWord> words;  // boxes in normalised page coordinates
  // Per region asked for: the words read in its crop, joined by blanks
  // (regions without a crop, or past the last one read, have none).
  std::vector<std::string> region_texts;
};

// Words whose centre falls in a crop are moved to where that crop lies on
// the page; words in the gaps are dropped.
RegionReading read_region_sheet(const ocr::OcrDocument& recognised, const RegionSheet& sheet);

}  // namespace quorvel::pdf::extract
