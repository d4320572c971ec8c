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

// A byte trie over the vocabulary for common-prefix search: one open
// addressing table of (node, byte) -> child, built in one pass at load.
class PrefixTrie {
 public:
  void reserve(std::size_t pieces, std::size_t bytes);
  void insert(std::string_view key, std::uint32_t id);
  // Calls f(length, id) for every key that is a prefix of `text`, shortest first.
  template <class F>
  void for_each_prefix(std::string_view text, F&& f) const {
    std::uint32_t node = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      node = child(node, static_cast<unsigned char>(text[i]));
      if (node == kNone) return;
      if (ids_[node] != kNone) f(i + 1, ids_[node]);
    }
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t child(std::uint32_t node, unsigned char b) const;
  void grow();

  std::vector<std::uint32_t> ids_{kNone};      // per node: id of the key ending there
  std::vector<std::uint64_t> keys_;            // (node << 8 | byte) + 1, 0 = empty
  std::vector<std::uint32_t> children_;
  std::size_t used_ = 0;
};

Res<std::unique_ptr<Model>> make_unigram(const Json& j);
Res<std::unique_ptr<Model>> make_wordpiece(const Json& j);
Res<std::unique_ptr<Model>> make_bpe(const Json& j);
Res<std::unique_ptr<Model>> make_word_level(const Json& j);

// Reads a {"token": id} object into a map and its reverse.
Status read_vocab_object(const Json& j, std::string_view what, VocabMap& ids,
                         std::vector<std::string>& tokens);

}  // namespace quorvel::tokenizer::detail
