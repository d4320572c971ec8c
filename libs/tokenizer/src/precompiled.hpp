// SentencePiece's compiled normalisation map and the normalizer over it.
#pragma once

#include "components.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::tokenizer::detail {

std::optional<std::string> decode_base64(std::string_view in);

class CharsMap {
 public:
  static Res<CharsMap> parse(std::string_view bytes);
  // The replacement of the shortest key that starts `chunk`, if any.
  std::optional<std::string_view> transform(std::string_view chunk) const;

 private:
  std::vector<std::uint32_t> units_;
  std::string normalized_;
};

// Applied per grapheme cluster (clusters under 6 bytes looked up whole,
// others char by char), as SentencePiece-converted tokenizers expect.
class PrecompiledNormalizer final : public Normalizer {
 public:
  explicit PrecompiledNormalizer(CharsMap map) : map_(std::move(map)) {}
  Status normalize(NormalizedString& s) const override;

 private:
  CharsMap map_;
};

}  // namespace quorvel::tokenizer::detail
