/*
 * Builds and searches the byte trie, reads vocabularies given as JSON objects, and picks the model
 * builder from the section's type. The trie is laid out once from sorted keys, and lookups then
 * walk it one byte at a time. For object vocabularies, read_vocab fills a token-to-id map and an
 * id-indexed list together, and the two lookup methods read one each.
 */
#include "models.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace quorvel::tokenizer::detail {

// The key bytes are copied into labels_, so the viewed strings need to live only until the
// constructor returns.
PrefixTrie::PrefixTrie(std::vector<std::pair<std::string_view, std::uint32_t>> entries) {
  // Sorted by a copy of each key's first 8 bytes (big-endian, zero-padded,
  // so it orders as the key does) before the full key: most comparisons of
  // a 250,000-piece vocabulary then never touch the scattered key strings.
  struct Sortable {
    // "ab" gives 0x6162000000000000. Keys with equal heads, such as two sharing their first 8
    // bytes, are settled by the full comparison.
    std::uint64_t head;
    std::pair<std::string_view, std::uint32_t> entry;
  };
  std::vector<Sortable> sorted;
  sorted.reserve(entries.size());
  for (const auto& e : entries) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i)
      head = head << 8 | (i < e.first.size() ? static_cast<unsigned char>(e.first[i]) : 0u);
    sorted.push_back({head, e});
  }
  entries.clear();
  entries.shrink_to_fit();
  // The sort must be stable: equal keys stay in input order, which lets the pass below keep the
  // later id.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Sortable& a, const Sortable& b) {
    return a.head != b.head ? a.head < b.head : a.entry.first < b.entry.first;
  });
  // Keep the last of equal keys.
  std::vector<std::pair<std::string_view, std::uint32_t>> keys;
  keys.reserve(sorted.size());
  for (const auto& [head, e] : sorted) {
    if (!keys.empty() && keys.back().first == e.first) keys.back().second = e.second;
    else keys.push_back(e);
  }
  sorted.clear();
  sorted.shrink_to_fit();
  nodes_.reserve(keys.size() * 2 + 1);
  labels_.reserve(keys.size() * 2 + 1);
  // keys[lo, hi) share their first `depth` bytes, which spell the path to `node`.
  struct Task {
    std::uint32_t node;
    std::size_t lo, hi, depth;
  };
  std::vector<Task> stack{{0, 0, keys.size(), 0}};
  while (!stack.empty()) {
    Task t = stack.back();
    stack.pop_back();
    // Sorting puts the key that ends here before its extensions, and after deduplication there is
    // at most one.
    if (t.lo < t.hi && keys[t.lo].first.size() == t.depth) {
      nodes_[t.node].id = keys[t.lo].second;
      ++t.lo;
    }
    if (t.lo == t.hi) continue;
    // Siblings are appended together before any of their own children, which makes the block
    // contiguous. For "ab", "ac" and "b", the root's children are nodes 1 and 2, and "a" later
    // gets nodes 3 and 4.
    const auto first = static_cast<std::uint32_t>(nodes_.size());
    std::size_t group = t.lo;
    while (group < t.hi) {
      unsigned char b = static_cast<unsigned char>(keys[group].first[t.depth]);
      std::size_t end = group + 1;
      while (end < t.hi && static_cast<unsigned char>(keys[end].first[t.depth]) == b) ++end;
      auto child = static_cast<std::uint32_t>(nodes_.size());
      nodes_.push_back(Node{});
      labels_.push_back(b);
      stack.push_back({child, group, end, t.depth + 1});
      group = end;
    }
    nodes_[t.node].first_child = first;
    nodes_[t.node].child_count = static_cast<std::uint32_t>(nodes_.size()) - first;
  }
}

// labels_[i] is the byte leading to nodes_[i], so a label's position is the child's index. A leaf
// has an empty block and gives kNone.
std::uint32_t PrefixTrie::child(std::uint32_t node, unsigned char b) const {
  const Node& n = nodes_[node];
  const unsigned char* lo = labels_.data() + n.first_child;
  const unsigned char* hi = lo + n.child_count;
  const unsigned char* it = std::lower_bound(lo, hi, b);
  if (it == hi || *it != b) return kNone;
  return n.first_child + static_cast<std::uint32_t>(it - lo);
}

std::optional<std::uint32_t> PrefixTrie::find(std::string_view key) const {
  std::uint32_t node = 0;
  for (unsigned char b : key) {
    node = child(node, b);
    if (node == kNone) return std::nullopt;
  }
  // The path may exist only as the start of longer keys.
  if (nodes_[node].id == kNone) return std::nullopt;
  return nodes_[node].id;
}

std::optional<std::uint32_t> VocabObjectModel::token_to_id(std::string_view token) const {
  auto it = ids.find(token);
  if (it == ids.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> VocabObjectModel::id_to_token(std::uint32_t id) const {
  if (id >= tokens.size()) return std::nullopt;
  return tokens[id];
}

Status VocabObjectModel::read_vocab(const Json& j, std::string_view what) {
  if (!j.is_object()) return fail(std::string(what) + ": vocab must be an object");
  ids.reserve(j.size());
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!it.value().is_number_unsigned()) return fail(std::string(what) + ": bad vocab id");
    auto id = it.value().get<std::uint64_t>();
    // Checked before the resize, so one huge id cannot make `tokens` enormous; the largest
    // accepted id is 16777215.
    if (id >= (1u << 24)) return fail(std::string(what) + ": vocab id out of range");
    ids[it.key()] = static_cast<std::uint32_t>(id);
    // Ids skipped by the vocabulary are left as empty strings.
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
