// Turning a token classifier's per-token logits into candidates: softmax
// scores, B-/I- spans, given name + surname joining, trimming, the label map.
#pragma once

#include <quorvel/core/types.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::core::pass2::nym_onnx {

struct TokenLogits {
  // Byte offsets of each token into the piece; (0, 0) marks a special token.
  std::span<const std::pair<std::size_t, std::size_t>> offsets;
  // offsets.size() * labels_per_token values, token by token.
  std::span<const float> logits;
  std::size_t labels_per_token = 0;
};

std::vector<RawCandidate> decode_token_labels(std::string_view piece, std::uint64_t piece_offset,
                                              const TokenLogits& tokens, std::span<const std::string> label_table,
                                              float threshold, const CalendarDate& reference_date);

}  // namespace quorvel::core::pass2::nym_onnx
