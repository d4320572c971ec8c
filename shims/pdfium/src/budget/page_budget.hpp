// How much work one PDF page may ask of the renderer, measured with qpdf
// before Poppler reads the page. A few kilobytes of PDF can otherwise ask
// for minutes and gigabytes: an image that declares 30000 × 30000 pixels,
// forms that each draw the next one twice (doubling with every level), or one
// stream of a gigabyte of compressed zeros listed many times over.
//
//   if (auto why = pdfbudget::page_over_budget(page_object)) refuse(*why);
//   if (pdfbudget::count_pages_up_to(pdf, pdfbudget::kMaxPages) > kMaxPages) refuse();
//
// What is counted, for the page's content, its form XObjects, the tiling
// patterns it fills with, the glyph procedures of its Type 3 fonts and the
// appearances of its annotations, each as many times as it is drawn:
// - draws: every form, pattern, image and Type 3 glyph drawn (a form drawn
//   twice by a form that is itself drawn twice counts four times; a glyph
//   shown counts as the costliest glyph procedure of its font);
// - content: the decoded bytes of every content stream, once per draw;
// - image data: the decoded size of every image, once per draw (JPEG 2000
//   at four bytes a sample, as OpenJPEG holds it).
// Every image, its soft mask and mask included, must also fit the pixel
// limit by the sizes its dictionary declares and by those its JPEG, JPEG 2000
// or JBIG2 data declares, which are read from the codec headers without
// decoding the picture.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::pdfbudget {

// The renderer's bitmap limits: 150 million pixels, 32767 a side.
inline constexpr std::uint64_t kMaxImagePixels = 150'000'000;
inline constexpr std::uint64_t kMaxImageSide = 32767;
// A page's drawing work.
inline constexpr std::uint64_t kMaxPageDraws = 100'000;
inline constexpr std::uint64_t kMaxPageContentBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMaxPageImageBytes = std::uint64_t{512} << 20;
inline constexpr unsigned kMaxFormNesting = 64;
// Pages of one document.
inline constexpr std::uint64_t kMaxPages = 2000;

// None when the page is within every limit; otherwise the reason, one line
// without document content ("image of 30000 × 30000 pixels is over the limit
// of 150 million pixels or 32767 pixels a side"). A page whose structure
// cannot be walked is refused too: what was not measured may be anything.
std::optional<std::string> page_over_budget(QPDFObjectHandle page);

// The pages of the document's page tree as qpdf and Poppler list them, counted
// only up to just past `limit` (a tiny tree of shared nodes can list
// millions). Returns limit + 1 for any tree past the limit.
std::uint64_t count_pages_up_to(QPDF& pdf, std::uint64_t limit);

}  // namespace quorvel::pdfbudget
