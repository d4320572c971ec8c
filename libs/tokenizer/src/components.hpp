// The stages of an encoding, each read from its section of tokenizer.json:
// normalizer -> pre-tokenizer -> model -> post-processor. Every stage is
// immutable once built, so one Tokenizer serves many threads.
#pragma once

#include <quorvel/tokenizer/tokenizer.hpp>

#include "normalized_string.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::tokenizer::detail {

using Json = nlohmann::json;

template <class T>
using Res = std::expected<T, TokenizerError>;
using Status = std::expected<void, TokenizerError>;

// A normalizer made the text grow past the limit of NormalizedString.
inline constexpr std::string_view kGrowthError = "the normalizer makes the text too long";

inline std::unexpected<TokenizerError> fail(std::string message) {
  return std::unexpected(TokenizerError{std::move(message)});
}

struct Token {
  std::uint32_t id;
  std::string value;
  Offsets offsets;  // bytes of the piece's normalized form
};

// A text being cut into pieces; a piece with tokens is final (an added
// token, or a piece the model has already encoded).
struct Split {
  NormalizedString normalized;
  std::optional<std::vector<Token>> tokens;
};

struct PreTokenizedString {
  std::vector<Split> splits;

  // Replaces each piece without tokens by the pieces `f` returns; empty
  // pieces are dropped.
  template <class F>
  Status split(F&& f) {
    std::vector<Split> out;
    out.reserve(splits.size());
    for (auto& s : splits) {
      if (s.tokens) {
        out.push_back(std::move(s));
        continue;
      }
      Res<std::vector<Split>> pieces = f(std::move(s.normalized));
      if (!pieces) return std::unexpected(pieces.error());
      for (auto& p : *pieces)
        if (!p.normalized.empty()) out.push_back(std::move(p));
    }
    splits = std::move(out);
    return {};
  }
};

inline std::vector<Split> as_splits(std::vector<NormalizedString> pieces) {
  std::vector<Split> out;
  out.reserve(pieces.size());
  for (auto& p : pieces) out.push_back({std::move(p), std::nullopt});
  return out;
}

// A regular expression of tokenizer.json (Oniguruma style in the reference),
// run by PCRE2 in UTF + UCP mode.
class Pattern {
 public:
  static Res<Pattern> regex(std::string_view pattern);
  static Pattern literal(std::string_view text);
  Res<MatchList> find_matches(std::string_view text) const;

  struct Compiled;

 private:
  std::shared_ptr<const Compiled> re_;
  std::string literal_;
};

class Normalizer {
 public:
  virtual ~Normalizer() = default;
  virtual Status normalize(NormalizedString& s) const = 0;
};

class PreTokenizer {
 public:
  virtual ~PreTokenizer() = default;
  virtual Status pre_tokenize(PreTokenizedString& s) const = 0;
};

class Model {
 public:
  virtual ~Model() = default;
  virtual Res<std::vector<Token>> tokenize(std::string_view piece) const = 0;
  virtual std::optional<std::uint32_t> token_to_id(std::string_view token) const = 0;
  virtual std::optional<std::string> id_to_token(std::uint32_t id) const = 0;
};

// What the post-processors work on: the encoding plus each token's text
// (byte-level offset trimming looks at it).
struct WorkEncoding {
  std::vector<std::uint32_t> ids;
  std::vector<std::string> tokens;
  std::vector<Offsets> offsets;
  std::vector<std::uint32_t> attention_mask;

  void push(std::uint32_t id, std::string token, Offsets off) {
    ids.push_back(id);
    tokens.push_back(std::move(token));
    offsets.push_back(off);
    attention_mask.push_back(1);
  }
};

class PostProcessor {
 public:
  virtual ~PostProcessor() = default;
  // How many tokens `process` adds to a single sequence with specials on.
  virtual std::size_t added_tokens() const = 0;
  virtual void process(WorkEncoding& e, bool add_special_tokens) const = 0;
};

// A Sequence inside a Sequence is built by a recursive call: the nesting
// is refused past this depth (real files nest one or two levels), so that
// a hostile file cannot exhaust the stack.
inline constexpr int kMaxSequenceDepth = 8;

// `depth` is the number of Sequences around `j`.
Res<std::unique_ptr<Normalizer>> make_normalizer(const Json& j, int depth = 0);
Res<std::unique_ptr<PreTokenizer>> make_pre_tokenizer(const Json& j, int depth = 0);
Res<std::unique_ptr<Model>> make_model(const Json& j);
Res<std::unique_ptr<PostProcessor>> make_post_processor(const Json& j, int depth = 0);

// Helpers for reading sections.
std::string type_of(const Json& j);
Res<Pattern> read_pattern(const Json& j, std::string_view what);
Res<bool> get_bool(const Json& j, const char* key, bool fallback);
Res<std::string> get_string(const Json& j, const char* key, std::string_view what);

// Byte-level alphabet: each byte is shown as one printable char.
char32_t byte_to_char(unsigned char b);
bool is_bert_punctuation(char32_t c);

}  // namespace quorvel::tokenizer::detail
