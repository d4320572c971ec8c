// Bounds on the work one PDF may cause, checked before Poppler reads a page.
// A small file can otherwise ask for hours: thousands of pages each sent to
// recognition, or a page whose content lists one highly compressed stream
// (a gigabyte of zeros in a megabyte) many times over, which Poppler would
// decompress once per listing.
//
// The page content (each /Contents stream, counted as often as it is listed,
// and the form XObjects of the page's resources) is measured by decoding
// each distinct stream once, never past the limits. Then every page is
// measured as the PDFium stand-in measures it (image sizes, draws of forms and
// images, content counted as often as drawn; shims/pdfium/src/budget).
#pragma once

#include "sidecar_error.hpp"

#include <cstdint>
#include <expected>
#include <span>

namespace quorvel_ocr {

inline constexpr std::uint64_t kMaxPdfPages = 1000;
inline constexpr std::uint64_t kMaxPageContentBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMaxDocumentContentBytes = std::uint64_t{1} << 30;

// Fails with the limit's message when the document is past one of them, and
// with unreadable_pdf when its structure cannot be read at all.
std::expected<void, SidecarError> check_pdf_limits(std::span<const std::uint8_t> input);

}  // namespace quorvel_ocr
