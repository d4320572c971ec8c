/*
 * Keeps the set of input files that commands may read: one function adds a path, the other accepts
 * a path only if it was added. Both resolve the path first, so entries and lookups are compared in
 * the same form.
 */
#include <quorvel/app/input_paths.hpp>

#include <system_error>

namespace quorvel::app {

namespace {

// Resolves links and dot segments, so /docs/x/../a.txt and /docs/a.txt become one entry when x is
// a plain folder. The file must exist, otherwise the error text is returned.
std::expected<std::filesystem::path, std::string> canonical_input(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error) return std::unexpected("Failed to resolve input file path: " + error.message());
  return canonical;
}

}  // namespace

std::expected<std::filesystem::path, std::string> approve_input_path(AppState& state,
                                                                      const std::filesystem::path& path) {
  auto canonical = canonical_input(path);
  if (!canonical) return canonical;
  auto approved = state.approved_input_paths.lock();
  if (!approved) return std::unexpected(std::string(kApprovedPathsLockPoisoned));
  (*approved)->insert(*canonical);
  return canonical;
}

std::expected<std::filesystem::path, std::string> verify_approved_input_path(AppState& state,
                                                                              const std::filesystem::path& path) {
  auto canonical = canonical_input(path);
  if (!canonical) return canonical;
  auto approved = state.approved_input_paths.lock();
  if (!approved) return std::unexpected(std::string(kApprovedPathsLockPoisoned));
  if (!(*approved)->contains(*canonical)) {
    return std::unexpected(
        std::string("Access denied: file path was not approved via open dialog or drag-and-drop."));
  }
  // Returns the resolved path, the one that was looked up, rather than the caller's spelling.
  return canonical;
}

}  // namespace quorvel::app
