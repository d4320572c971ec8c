// The neural pass as the scrub sees it: an engine that runs a named-entity
// model over a text, and the settings an engine is loaded with.
//
//   Pass2Config settings = Pass2Config::default_config();
//   auto found = engine.detect_with_pack(text, reference_date, &config);
//   if (!found) return std::unexpected(found.error());   // Pass2Error
//
// An engine is created by its loader, owned through this interface by its
// holder, and used by shared reference; its operations change nothing a
// caller can see. Offsets of the candidates are byte offsets into the text
// given to the call.
#pragma once

#include <expected>
#include <quorvel/core/types.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvel::core::pass2 {

using NeuralCandidates = std::expected<std::vector<RawCandidate>, Pass2Error>;

class NeuralPiiEngine {
 public:
  virtual ~NeuralPiiEngine() = default;

  // The engine's findings without any pack.
  virtual NeuralCandidates detect(std::string_view text, const CalendarDate& reference_date) const = 0;
  // The findings that count under the pack (its neural labels and their
  // scores); `pack` may be null.
  virtual NeuralCandidates detect_with_pack(std::string_view text, const CalendarDate& reference_date,
                                            const packs::MergedPackConfig* pack) const = 0;
};

// Engine settings, copied into each engine when it is loaded.
struct Pass2Config {
  std::uint64_t intra_threads = 4;       // ONNX Runtime intra-op threads of each session
  std::uint64_t max_chunk_bytes = 1100;  // longest piece of text run at once
  float threshold = 0.35f;               // default score threshold of the engines
  bool use_coreml = false;               // try the CoreML provider before the CPU one
  bool full_optimization = true;         // graph optimisation level 3 when true, 1 when false
  bool prepacking = true;                // weight pre-packing
  bool memory_pattern = false;           // memory-pattern planning
  bool cpu_mem_arena = false;            // "session.enable_cpu_mem_arena"

  // The defaults, with intra_threads the processors available to this
  // process capped at 6 (4 when that cannot be determined).
  static Pass2Config default_config();
  // The intra_threads rule on its own: `available` processors, 0 when unknown.
  static std::uint64_t default_intra_threads(std::uint64_t available) noexcept;

  friend bool operator==(const Pass2Config&, const Pass2Config&) = default;
};

}  // namespace quorvel::core::pass2
