// WordLevel: each pre-tokenized word is one token, or the unknown token.
#include "models.hpp"

#include <nlohmann/json.hpp>

namespace quorvel::tokenizer::detail {

namespace {

class WordLevelModel final : public VocabObjectModel {
 public:
  std::string unk_token;

  // The range is in bytes and covers the whole word either way. An unknown word yields the text of
  // unk_token, not its own.
  Res<std::vector<Token>> tokenize(std::string_view word) const override {
    if (auto it = ids.find(word); it != ids.end())
      return std::vector<Token>{{it->second, std::string(word), {0, word.size()}}};
    // Looked up only when a word misses, so a vocabulary without unk_token loads and fails at the
    // first unknown word.
    auto unk = ids.find(unk_token);
    if (unk == ids.end()) return fail("WordLevel unk_token is not in the vocabulary");
    return std::vector<Token>{{unk->second, unk_token, {0, word.size()}}};
  }
};

}  // namespace

Res<std::unique_ptr<Model>> make_word_level(const Json& j) {
  auto m = std::make_unique<WordLevelModel>();
  // An absent vocab reaches read_vocab as a null value.
  if (auto r = m->read_vocab(j.value("vocab", Json()), "WordLevel model"); !r)
    return std::unexpected(r.error());
  auto unk = get_string(j, "unk_token", "WordLevel model");
  if (!unk) return std::unexpected(unk.error());
  m->unk_token = *unk;
  return std::unique_ptr<Model>(std::move(m));
}

}  // namespace quorvel::tokenizer::detail
