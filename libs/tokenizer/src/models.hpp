// The "model" section: Unigram, WordPiece, BPE and WordLevel vocabularies.
#pragma once

#include "components.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel::tokenizer::detail {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using VocabMap = std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>>;

// A byte trie over a vocabulary for common-prefix search, built once from
// all keys: nodes sit in blocks of siblings with their labels sorted, so a
// step is a binary search in a few contiguous bytes.
class PrefixTrie {
 public:
  PrefixTrie() = default;
  // For a key given twice, the later id wins.
  explicit PrefixTrie(std::vector<std::pair<std::string_view, std::uint32_t>> entries);

  // Calls f(length, id) for every key that is a prefix of `text`, shortest first.
  template <class F>
  void for_each_prefix(std::string_view text, F&& f) const {
    std::uint32_t node = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      node = child(node, static_cast<unsigned char>(text[i]));
      if (node == kNone) return;
      if (nodes_[node].id != kNone) f(i + 1, nodes_[node].id);
    }
  }
  std::optional<std::uint32_t> find(std::string_view key) const;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  struct Node {
    std::uint32_t first_child = 0;
    std::uint32_t id = kNone;
    std::uint32_t child_count = 0;
  };
  std::uint32_t child(std::uint32_t node, unsigned char b) const;

  std::vector<Node> nodes_{Node{}};
  std::vector<unsigned char> labels_{0};
};

Res<std::unique_ptr<Model>> make_unigram(const Json& j);
Res<std::unique_ptr<Model>> make_wordpiece(const Json& j);
Res<std::unique_ptr<Model>> make_bpe(const Json& j);
Res<std::unique_ptr<Model>> make_word_level(const Json& j);

// A model whose vocabulary is a {"token": id} object (WordPiece, BPE, WordLevel).
class VocabObjectModel : public Model {
 public:
  std::optional<std::uint32_t> token_to_id(std::string_view token) const override;
  std::optional<std::string> id_to_token(std::uint32_t id) const override;
  Status read_vocab(const Json& j, std::string_view what);

  VocabMap ids;
  std::vector<std::string> tokens;  // by id
};

}  // namespace quorvel::tokenizer::detail
