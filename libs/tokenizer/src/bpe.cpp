// BPE: each word starts as its chars (with the continuing-subword prefix and
// end-of-word suffix where the file asks for them) and the ranked merges are
// applied lowest rank first, leftmost first on ties. Chars outside the
// vocabulary become <0xNN> byte pieces (byte_fallback) or the unknown token.
#include "models.hpp"

#include <quorvel/text/utf8.hpp>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <queue>

namespace quorvel::tokenizer::detail {

namespace {

// The odd multiplier mixes both ids into the hash, which matters where std::hash returns integers
// unchanged. Being odd, it also keeps distinct keys distinct.
struct PairHash {
  std::size_t operator()(std::uint64_t k) const { return std::hash<std::uint64_t>{}(k * 0x9E3779B97F4A7C15ULL); }
};

// The left id fills the high 32 bits, so order matters: (1, 2) gives 4294967298 and (2, 1) gives
// 8589934593.
std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

struct MergeRule {
  std::uint32_t rank;
  std::uint32_t new_id;
};

// make_bpe fills the fields once; tokenize and merge_all then only read them. Ids in `merges` are
// taken from `ids`, which keeps tokens[id] in range for merged symbols too.
class BpeModel final : public VocabObjectModel {
 public:
  std::unordered_map<std::uint64_t, MergeRule, PairHash> merges;
  std::optional<std::string> unk_token;
  std::optional<std::string> prefix;
  std::optional<std::string> suffix;
  bool fuse_unk = false;
  bool byte_fallback = false;
  bool ignore_merges = false;


  // A node of a doubly linked list stored in a vector: prev and next are indexes, with -1 for no
  // neighbour. len counts input bytes, and 0 marks a symbol already absorbed by its left
  // neighbour.
  struct Symbol {
    std::uint32_t id;
    long prev;
    long next;
    std::size_t len;
  };

  Res<std::vector<Token>> tokenize(std::string_view w) const override {
    std::vector<Token> out;
    if (w.empty()) return out;
    // Despite its name, the flag only adds a whole-word lookup first; a word missing from the
    // vocabulary still goes through the merges below.
    if (ignore_merges) {
      if (auto it = ids.find(w); it != ids.end()) {
        out.push_back({it->second, std::string(w), {0, w.size()}});
        return out;
      }
    }
    std::vector<Symbol> symbols;
    auto add = [&](std::uint32_t id, std::size_t len) {
      long n = static_cast<long>(symbols.size());
      if (!symbols.empty()) symbols.back().next = n;
      symbols.push_back({id, n - 1, -1, len});
    };
    // A pending unknown token (id, byte length), flushed before the next known char.
    bool has_unk = false;
    std::uint32_t unk_id = 0;
    std::size_t unk_len = 0;
    std::string s;
    for (std::size_t i = 0; i < w.size();) {
      std::size_t n = text::decode_utf8(w, i).size;
      // A one-char word is both first and last, so it gets the suffix but no prefix. With prefix
      // "##" and suffix "</w>", "ab" is looked up as "a" and then "##b</w>".
      bool first = i == 0, last = i + n == w.size();
      s.clear();
      if (!first && prefix) s = *prefix;
      s.append(w.substr(i, n));
      if (last && suffix) s.append(*suffix);
      i += n;
      if (auto it = ids.find(s); it != ids.end()) {
        if (has_unk) add(unk_id, unk_len);
        has_unk = false;
        // The length is n, the bytes taken from w, not the size of s, so an added prefix or suffix
        // does not widen the offsets.
        add(it->second, n);
        continue;
      }
      if (byte_fallback) {
        std::vector<std::uint32_t> bytes;
        for (unsigned char c : s) {
          char name[8];
          std::snprintf(name, sizeof name, "<0x%02X>", c);
          auto it = ids.find(std::string_view(name));
          if (it == ids.end()) break;
          bytes.push_back(it->second);
        }
        // All or nothing: a byte without a piece ends the loop early, the counts differ and the
        // char goes on to the unknown token. For "é" both <0xC3> and <0xA9> must exist.
        if (bytes.size() == s.size()) {
          for (auto id : bytes) add(id, 1);
          continue;
        }
      }
      if (unk_token) {
        // Looked up on use, so an unk_token missing from the vocabulary is an error only once a
        // word needs it.
        auto it = ids.find(*unk_token);
        if (it == ids.end()) return fail("BPE unk_token is not in the vocabulary");
        // Two unknown 3-byte chars in a row become one token of length 6 when fused, otherwise two
        // of length 3.
        if (has_unk && fuse_unk) {
          unk_len += n;
        } else {
          if (has_unk) add(unk_id, unk_len);
          has_unk = true;
          unk_id = it->second;
          unk_len = n;
        }
      }
      // Without an unknown token the char is dropped, as the reference does.
    }
    // A word ending in an unknown char has no later known char to flush it.
    if (has_unk) add(unk_id, unk_len);
    merge_all(symbols);
    std::size_t offset = 0;
    // A merge keeps the left slot, so vector order is still text order once absorbed symbols are
    // skipped. Offsets are running sums of len.
    for (const auto& sym : symbols) {
      if (sym.len == 0) continue;
      out.push_back({sym.id, tokens[sym.id], {offset, offset + sym.len}});
      offset += sym.len;
    }
    return out;
  }

  // Outdated heap entries are not removed but recognized when popped. With rules (a,b) at rank 0
  // and (b,c) at rank 1, "abc" queues both; merging a and b empties slot 1, so the second entry is
  // skipped. A merge removes one symbol and queues at most two entries, so the loop ends.
  void merge_all(std::vector<Symbol>& symbols) const {
    struct Candidate {
      std::size_t pos;
      std::uint32_t rank;
      std::uint32_t new_id;
      bool operator<(const Candidate& o) const {
        return rank != o.rank ? rank > o.rank : pos > o.pos;  // min-heap on (rank, pos)
      }
    };
    std::priority_queue<Candidate> queue;
    auto rule = [&](std::uint32_t a, std::uint32_t b) -> const MergeRule* {
      auto it = merges.find(pair_key(a, b));
      return it == merges.end() ? nullptr : &it->second;
    };
    for (std::size_t i = 0; i + 1 < symbols.size(); ++i)
      if (auto* r = rule(symbols[i].id, symbols[i + 1].id)) queue.push({i, r->rank, r->new_id});
    while (!queue.empty()) {
      Candidate top = queue.top();
      queue.pop();
      Symbol& cur = symbols[top.pos];
      // The left symbol was absorbed, or has nothing to its right any more.
      if (cur.len == 0 || cur.next == -1) continue;
      std::size_t next_pos = static_cast<std::size_t>(cur.next);
      Symbol right = symbols[next_pos];
      // Either side may have changed since the entry was queued, so the rule is looked up again
      // for the current ids.
      const MergeRule* r = rule(cur.id, right.id);
      if (!r || r->new_id != top.new_id) continue;  // stale entry
      cur.id = top.new_id;
      cur.len += right.len;
      cur.next = right.next;
      symbols[next_pos].len = 0;
      // The symbol after the absorbed one must point back to the merged one, or its own later
      // merge would look left at a dead slot.
      if (right.next > -1 && static_cast<std::size_t>(right.next) < symbols.size())
        symbols[static_cast<std::size_t>(right.next)].prev = static_cast<long>(top.pos);
      // A merge creates new pairs only at its two edges, so just these are queued.
      if (cur.prev >= 0) {
        auto prev = static_cast<std::size_t>(cur.prev);
        if (auto* pr = rule(symbols[prev].id, cur.id)) queue.push({prev, pr->rank, pr->new_id});
      }
      if (cur.next >= 0 && static_cast<std::size_t>(cur.next) < symbols.size()) {
        if (auto* nr = rule(cur.id, symbols[static_cast<std::size_t>(cur.next)].id))
          queue.push({top.pos, nr->rank, nr->new_id});
      }
    }
  }
};

// Absent and null both mean "not set" and succeed with an empty optional. The contains test must
// come first, because operator[] on a const object requires the key to exist.
Res<std::optional<std::string>> optional_string(const Json& j, const char* key) {
  if (!j.contains(key) || j[key].is_null()) return std::optional<std::string>();
  if (!j[key].is_string()) return fail(std::string("BPE model: ") + key + " must be a string");
  return std::optional<std::string>(j[key].get<std::string>());
}

}  // namespace

// `j` must be an object, since value() throws on other types; make_model ensures this by matching
// its type first. The vocabulary is read before the merges, which are resolved to ids through it.
Res<std::unique_ptr<Model>> make_bpe(const Json& j) {
  auto m = std::make_unique<BpeModel>();
  if (auto r = m->read_vocab(j.value("vocab", Json()), "BPE model"); !r)
    return std::unexpected(r.error());
  if (j.contains("dropout") && !j["dropout"].is_null()) {
    if (!j["dropout"].is_number() || j["dropout"].get<double>() != 0.0)
      return fail("unsupported BPE dropout (encodings would not be reproducible)");
  }
  auto unk = optional_string(j, "unk_token");
  auto prefix = optional_string(j, "continuing_subword_prefix");
  auto suffix = optional_string(j, "end_of_word_suffix");
  if (!unk) return std::unexpected(unk.error());
  if (!prefix) return std::unexpected(prefix.error());
  if (!suffix) return std::unexpected(suffix.error());
  m->unk_token = *unk;
  m->prefix = *prefix;
  m->suffix = *suffix;
  auto fuse = get_bool(j, "fuse_unk", false);
  auto fallback = get_bool(j, "byte_fallback", false);
  auto ignore = get_bool(j, "ignore_merges", false);
  if (!fuse || !fallback || !ignore) return fail("BPE model: bad flags");
  m->fuse_unk = *fuse;
  m->byte_fallback = *fallback;
  m->ignore_merges = *ignore;

  // A missing list means no merges, but an explicit null is an error.
  const Json merges = j.value("merges", Json::array());
  if (!merges.is_array()) return fail("BPE model: merges must be an array");
  const std::size_t prefix_len = m->prefix ? m->prefix->size() : 0;
  m->merges.reserve(merges.size());
  std::uint32_t rank = 0;
  for (const auto& entry : merges) {
    std::string a, b;
    if (entry.is_string()) {
      // "a b": the older form, split at the first space.
      const auto& s = entry.get_ref<const std::string&>();
      auto sp = s.find(' ');
      if (sp == std::string::npos) return fail("BPE merge is not a pair");
      a = s.substr(0, sp);
      b = s.substr(sp + 1);
    } else if (entry.is_array() && entry.size() == 2 && entry[0].is_string() && entry[1].is_string()) {
      // Unlike the string form, a pair can name a left token that contains a space.
      a = entry[0].get<std::string>();
      b = entry[1].get<std::string>();
    } else {
      return fail("BPE merge is not a pair");
    }
    auto ia = m->ids.find(a), ib = m->ids.find(b);
    if (ia == m->ids.end() || ib == m->ids.end()) return fail("BPE merge token is not in the vocabulary");
    // The right token loses its prefix inside the merged word: with "##", "a" and "##b" give "ab".
    // The prefix is cut by length.
    std::string merged = a + (b.size() >= prefix_len ? b.substr(prefix_len) : std::string());
    auto in = m->ids.find(merged);
    if (in == m->ids.end()) return fail("BPE merge result is not in the vocabulary");
    // A pair listed twice keeps the later entry, with its higher rank.
    m->merges[pair_key(ia->second, ib->second)] = {rank, in->second};
    ++rank;
  }
  return std::unique_ptr<Model>(std::move(m));
}

}  // namespace quorvel::tokenizer::detail
