#include "models.hpp"

#include <nlohmann/json.hpp>

namespace quorvel::tokenizer::detail {

void PrefixTrie::reserve(std::size_t pieces, std::size_t bytes) {
  ids_.reserve(bytes + 1);
  std::size_t cap = 16;
  while (cap < bytes * 2) cap <<= 1;
  keys_.assign(cap, 0);
  children_.assign(cap, 0);
  (void)pieces;
}

std::uint32_t PrefixTrie::child(std::uint32_t node, unsigned char b) const {
  if (keys_.empty()) return kNone;
  std::uint64_t key = ((static_cast<std::uint64_t>(node) << 8) | b) + 1;
  std::size_t mask = keys_.size() - 1;
  for (std::size_t h = (key * 0x9E3779B97F4A7C15ULL) >> 17 & mask;; h = (h + 1) & mask) {
    if (keys_[h] == key) return children_[h];
    if (keys_[h] == 0) return kNone;
  }
}

void PrefixTrie::grow() {
  std::vector<std::uint64_t> old_keys = std::move(keys_);
  std::vector<std::uint32_t> old_children = std::move(children_);
  std::size_t cap = old_keys.empty() ? 16 : old_keys.size() * 2;
  keys_.assign(cap, 0);
  children_.assign(cap, 0);
  std::size_t mask = cap - 1;
  for (std::size_t i = 0; i < old_keys.size(); ++i) {
    if (old_keys[i] == 0) continue;
    std::size_t h = (old_keys[i] * 0x9E3779B97F4A7C15ULL) >> 17 & mask;
    while (keys_[h] != 0) h = (h + 1) & mask;
    keys_[h] = old_keys[i];
    children_[h] = old_children[i];
  }
}

void PrefixTrie::insert(std::string_view key, std::uint32_t id) {
  std::uint32_t node = 0;
  for (unsigned char b : key) {
    if ((used_ + 1) * 2 > keys_.size()) grow();
    std::uint64_t k = ((static_cast<std::uint64_t>(node) << 8) | b) + 1;
    std::size_t mask = keys_.size() - 1;
    std::size_t h = (k * 0x9E3779B97F4A7C15ULL) >> 17 & mask;
    while (keys_[h] != 0 && keys_[h] != k) h = (h + 1) & mask;
    if (keys_[h] == 0) {
      keys_[h] = k;
      children_[h] = static_cast<std::uint32_t>(ids_.size());
      ids_.push_back(kNone);
      ++used_;
    }
    node = children_[h];
  }
  ids_[node] = id;
}

Status read_vocab_object(const Json& j, std::string_view what, VocabMap& ids,
                         std::vector<std::string>& tokens) {
  if (!j.is_object()) return fail(std::string(what) + ": vocab must be an object");
  ids.reserve(j.size());
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!it.value().is_number_unsigned()) return fail(std::string(what) + ": bad vocab id");
    auto id = it.value().get<std::uint64_t>();
    if (id >= (1u << 24)) return fail(std::string(what) + ": vocab id out of range");
    ids[it.key()] = static_cast<std::uint32_t>(id);
    if (tokens.size() <= id) tokens.resize(id + 1);
    tokens[id] = it.key();
  }
  return {};
}

Res<std::unique_ptr<Model>> make_model(const Json& j) {
  const std::string type = type_of(j);
  if (type == "Unigram") return make_unigram(j);
  if (type == "WordPiece") return make_wordpiece(j);
  if (type == "BPE") return make_bpe(j);
  if (type == "WordLevel") return make_word_level(j);
  return fail("unsupported model: " + (type.empty() ? std::string("(no type)") : type));
}

}  // namespace quorvel::tokenizer::detail
