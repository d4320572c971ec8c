// The detection engine's single entry point: one text in, a clean text and
// its tagged spans out.
//
//   ScrubOptions options{.pack = registry.resolve_merged("medical", "be-gp").value(),
//                        .reference_date = today};
//   auto result = scrub_with_engine(text, options, engine_or_null);
//   if (!result) return fail(result.error().message());
//   show(result->clean_text, result->spans);
//
// Steps, in order: the rule-based pass; the neural pass when an engine is
// given; finishing of every candidate (character bounds, clinical dates in
// the chosen mode); the allowlist; a merge; the extent repairs; a second
// merge that keeps every byte the repairs' input covered; tags; name
// propagation; rendering; counts. The engine starts no threads and keeps no
// state between scrubs. It fails closed: a pass that cannot run is an error,
// never an empty result.
#pragma once

#include <expected>
#include <quorvel/core/pass1.hpp>
#include <quorvel/core/pass2/engine.hpp>
#include <quorvel/core/types.hpp>
#include <quorvel/text/regex.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel::core {

struct ScrubResult {
  std::string original_text;        // the input, byte for byte
  std::string clean_text;           // every active span replaced by its tag
  std::vector<DetectedSpan> spans;  // ordered by start, then end
  std::uint64_t pass1_ms = 0;       // whole milliseconds in the rule-based pass
  std::uint64_t pass2_ms = 0;       // whole milliseconds in the neural pass; 0 without an engine
  std::uint64_t direct_count = 0;   // active spans of risk direct
  std::uint64_t indirect_count = 0; // active spans of risk indirect
};

// Name propagation could not search the text for a name.
struct PropagationError {
  text::RegexError cause;
};

// An extent repair could not search the text around a span.
struct RepairError {
  text::RegexError cause;
};

// Why a scrub produced no result. Never contains any of the scrubbed text.
struct ScrubError {
  std::variant<pass1::Pass1Error, Pass2Error, PropagationError, RepairError> cause;

  // The neural pass's error, when that is what failed.
  [[nodiscard]] const Pass2Error* neural() const noexcept { return std::get_if<Pass2Error>(&cause); }
  [[nodiscard]] std::string message() const;
};

// `engine` may be null: the neural pass is then skipped.
std::expected<ScrubResult, ScrubError> scrub_with_engine(std::string_view text, const ScrubOptions& options,
                                                         const pass2::NeuralPiiEngine* engine);

}  // namespace quorvel::core
