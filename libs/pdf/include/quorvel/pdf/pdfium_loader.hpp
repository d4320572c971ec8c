// Finding, binding and initialising the PDFium library. Every PDF operation
// (extraction, burn-in, the PDFium half of the audit) calls load_pdfium once
// at its start and drops the instance when it returns; nothing is cached.
//
//   auto pdfium = quorvel::pdf::pdfium_loader::load_pdfium();
//   if (!pdfium) return std::unexpected(pdfium.error());   // PdfiumInit
//   auto doc = pdfium->load_document(bytes);                // see pdfium.hpp
//
// The library is looked for next to the running executable, in this order:
//   <dir>/libpdfium.so
//   <dir>/resources/pdfium/libpdfium.so
//   <dir>/../Resources/resources/pdfium/libpdfium.so
//   <dir>/../Resources/libpdfium.so
// (joined as written, ".." not resolved). The first path that exists wins.
//
// Only one instance is alive in the process at a time: load_pdfium waits
// until the previous instance has been dropped (on any thread).
#pragma once

#include "quorvel/pdf/error.hpp"
#include "quorvel/pdf/pdfium.hpp"

#include <quorvel/base/result.hpp>

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quorvel::pdf::pdfium_loader {

// This platform's file name of the library.
inline constexpr std::string_view kPdfiumLibraryName = "libpdfium.so";

// The four candidates for an executable in `exe_dir`, in search order.
std::array<std::filesystem::path, 4> pdfium_candidate_paths(const std::filesystem::path& exe_dir);

// The first existing candidate for the running executable; none when the
// executable's path is unknown or no candidate exists.
std::optional<std::filesystem::path> resolve_pdfium_path();

// PdfiumInit "Bundled PDFium library (libpdfium.so) not found in application bundle"
// or "Failed to bind PDFium at {path}: {loader's text}".
Result<Pdfium, PdfError> load_pdfium();

}  // namespace quorvel::pdf::pdfium_loader
