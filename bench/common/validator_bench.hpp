// What the validator-pass benchmarks share: a pack with a list of validator
// keys enabled, texts made of a unit repeated, and the timed loop that
// reports bytes per second.
//
//   const auto& keys = with_validators({"iban", "email"});
//   run_validators(state, repeat_to("a.", 1 << 16), keys);
//
// Header-only; a benchmark includes it as "../common/validator_bench.hpp".
#pragma once

#include <quorvel/core/pass1.hpp>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel::bench {

inline packs::MergedPackConfig with_validators(std::initializer_list<std::string_view> keys) {
  packs::MergedPackConfig config;
  for (std::string_view key : keys) config.enabled_validators.emplace(key);
  return config;
}

// `unit` repeated until the text holds at least `size` bytes.
inline std::string repeat_to(std::string_view unit, std::size_t size) {
  std::string out;
  out.reserve(size + unit.size());
  while (out.size() < size) out += unit;
  return out;
}

inline void run_validators(benchmark::State& state, const std::string& text, const packs::MergedPackConfig& config) {
  for (auto _ : state) {
    auto found = core::pass1::detect_pack_validators(text, config);
    if (!found) state.SkipWithError(found.error().message().c_str());
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

}  // namespace quorvel::bench
