/*
 * Picks the default thread count from the processors the process may run on: that number up to
 * six, or four when it is unknown.
 */
#include <quorvel/core/pass2/engine.hpp>

#include <sched.h>

#include <thread>

namespace quorvel::core::pass2 {
namespace {

// Processors this process may run on (its affinity mask), 0 when unknown.
std::uint64_t available_parallelism() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<std::uint64_t>(n);
  }
  // Reached when the mask cannot be read; hardware_concurrency may itself return 0, which
  // default_intra_threads turns into 4.
  return std::thread::hardware_concurrency();
}

}  // namespace

std::uint64_t Pass2Config::default_intra_threads(std::uint64_t available) noexcept {
  if (available == 0) return 4;
  return available < 6 ? available : 6;
}

Pass2Config Pass2Config::default_config() {
  Pass2Config config;
  config.intra_threads = default_intra_threads(available_parallelism());
  return config;
}

}  // namespace quorvel::core::pass2
