// Where the sidecar lives: beside the running program (as packaged), or,
// in development builds, in the build tree's bin folder.
#include "quorvel/ocr/sidecar_provider.hpp"

#include "sidecar_session.hpp"

#include <system_error>

namespace quorvel::ocr {

std::vector<std::filesystem::path> default_sidecar_candidates() {
  std::vector<std::filesystem::path> candidates;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) {
    const auto dir = exe.parent_path();
    candidates.push_back(dir / "quorvel-ocr");
    // Bundlers keep sidecars under target-triple names.
    candidates.push_back(dir / "quorvel-ocr-x86_64-unknown-linux-gnu");
    candidates.push_back(dir / "quorvel-ocr-aarch64-unknown-linux-gnu");
  }
#ifdef QUORVEL_DEV_BUILD
  candidates.push_back(std::filesystem::path(QUORVEL_OCR_DEV_SIDECAR_DIR) / "quorvel-ocr");
#endif
  return candidates;
}

namespace detail {

// "how it is built" word: the sidecar is a CMake target of this tree.
constexpr const char* kNotFound = "quorvel-ocr cmake Vision sidecar binary not found";

std::expected<std::filesystem::path, OcrError> locate_sidecar(const SidecarSettings& settings) {
  for (const auto& candidate : settings.candidates) {
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  return std::unexpected(OcrError::unavailable(kNotFound));
}

}  // namespace detail
}  // namespace quorvel::ocr
