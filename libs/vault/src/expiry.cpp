#include "quorvel/vault/session_vault.hpp"

#include <limits>

namespace quorvel::vault {
namespace {

std::uint64_t limit_secs(std::uint64_t minutes) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return minutes > kMax / 60 ? kMax : minutes * 60;
}

}  // namespace

// Whole seconds since the last activity; an injected clock that runs
// backwards counts as no time passed.
std::uint64_t SessionVault::elapsed_secs() const {
  const auto elapsed = clock_() - *last_activity_;
  if (elapsed.count() <= 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

bool SessionVault::is_expired(std::uint64_t limit_minutes) const {
  if (!last_activity_) return false;
  return elapsed_secs() >= limit_secs(limit_minutes);
}

std::uint64_t SessionVault::remaining_secs(std::uint64_t limit_minutes) const {
  const std::uint64_t limit = limit_secs(limit_minutes);
  if (!last_activity_) return limit;
  const std::uint64_t elapsed = elapsed_secs();
  return elapsed >= limit ? 0 : limit - elapsed;
}

}  // namespace quorvel::vault
