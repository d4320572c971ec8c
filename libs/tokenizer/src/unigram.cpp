// Unigram language model: Viterbi over the pieces of the vocabulary, with
// consecutive unknown chars fused into one unknown token and, when the
// vocabulary has them, <0xNN> byte pieces for what it cannot spell.
#include "models.hpp"

#include <quorvel/text/utf8.hpp>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <limits>

namespace quorvel::tokenizer::detail {

namespace {

// Subtracted from the lowest score in the vocabulary, so an unknown char ranks below each single
// piece: with a lowest score of -4 it gets -14.
constexpr double kUnknownPenalty = 10.0;

// make_unigram fills the fields. tokenize then asks best_path for byte ranges and turns each range
// into one or more tokens.
class UnigramModel final : public Model {
 public:
  std::vector<std::string> pieces;
  // Parallel to pieces: an id is the index into both vectors.
  std::vector<double> scores;
  PrefixTrie trie;  // also serves exact lookups
  std::optional<std::uint32_t> unk_id;
  bool byte_fallback = false;
  double min_score = std::numeric_limits<double>::max();

  std::optional<std::uint32_t> token_to_id(std::string_view token) const override {
    return trie.find(token);
  }
  std::optional<std::string> id_to_token(std::uint32_t id) const override {
    if (id >= pieces.size()) return std::nullopt;
    return pieces[id];
  }

  struct PathPiece {
    Offsets range;
    std::optional<std::uint32_t> id;  // none for a run of fused unknown chars
  };

  // Forward pass, then walk back. ends_at[i] keeps the best-scored piece ending at byte i, and
  // starts_at links it to the piece before. The result covers s without gaps, in text order.
  Res<std::vector<PathPiece>> best_path(std::string_view s) const {
    struct Node {
      std::uint32_t id = 0;
      double score = 0;
      std::size_t starts_at = std::numeric_limits<std::size_t>::max();
      bool set() const { return starts_at != std::numeric_limits<std::size_t>::max(); }
    };
    const double unk_score = min_score - kUnknownPenalty;
    std::vector<Node> ends_at(s.size() + 1);
    for (std::size_t start = 0; start < s.size();) {
      // Starts move left to right, so a char boundary holds its final score by the time it is read
      // here. Position 0 starts from score 0.
      const double base = ends_at[start].score;
      const std::size_t mblen = text::decode_utf8(s, start).size;
      bool has_single = false;
      trie.for_each_prefix(s.substr(start), [&](std::size_t len, std::uint32_t id) {
        Node& target = ends_at[start + len];
        double candidate = scores[id] + base;
        // The comparison is strict, so on a tie the candidate from the earlier start stays, which
        // is the longer last piece.
        if (!target.set() || candidate > target.score) {
          target = {id, candidate, start};
        }
        if (len == mblen) has_single = true;
      });
      // Without a piece for exactly this char, an unknown node bridges it. That leaves every char
      // boundary reachable, and the walk back relies on it: an unset node would send end to the
      // maximum size_t.
      if (!has_single) {
        if (!unk_id) return fail("Unigram model has no unk_id for an unknown char");
        Node& target = ends_at[start + mblen];
        double candidate = unk_score + base;
        if (!target.set() || candidate > target.score) {
          target = {*unk_id, candidate, start};
        }
      }
      start += mblen;
    }
    // Walk back; runs of unknown nodes become one piece.
    std::vector<PathPiece> out;
    std::size_t end = s.size();
    std::optional<std::size_t> unk_end;
    while (end > 0) {
      const Node& n = ends_at[end];
      // Compared by id, so text that literally spells the unknown piece joins a run too.
      bool unknown = unk_id && n.id == *unk_id;
      if (unknown) {
        if (!unk_end) unk_end = end;
      } else {
        // A known node closes the run to its right. For "axéb" the walk takes b, remembers 4 as
        // the run's end, passes é and x, and at a emits {1, 4} before a itself.
        if (unk_end) out.push_back({{end, *unk_end}, std::nullopt});
        unk_end.reset();
        out.push_back({{n.starts_at, end}, n.id});
      }
      end = n.starts_at;
      // A run that reaches the start of the text has no known node before it to close it.
      if (unknown && end == 0) out.push_back({{0, *unk_end}, std::nullopt});
    }
    return std::vector<PathPiece>(out.rbegin(), out.rend());
  }

  Res<std::vector<Token>> tokenize(std::string_view s) const override {
    std::vector<Token> tokens;
    if (s.empty()) return tokens;
    auto path = best_path(s);
    if (!path) return std::unexpected(path.error());
    for (const auto& [range, id] : *path) {
      auto [b, e] = range;
      std::string_view piece = s.substr(b, e - b);
      // A fused run of unknown chars may still spell a piece.
      std::optional<std::uint32_t> known = id ? id : trie.find(piece);
      if (known) {
        tokens.push_back({*known, std::string(piece), {b, e}});
        continue;
      }
      if (byte_fallback) {
        // Collected apart from tokens, because the spelling is all or nothing: one byte without a
        // piece drops the whole attempt. Each byte token carries the range of the full piece, so
        // both bytes of é report the same two-byte range.
        std::vector<Token> bytes;
        for (unsigned char c : piece) {
          char name[8];
          std::snprintf(name, sizeof name, "<0x%02X>", c);
          auto byte_id = trie.find(name);
          if (!byte_id) break;
          bytes.push_back({*byte_id, name, {b, e}});
        }
        if (bytes.size() == piece.size()) {
          for (auto& t : bytes) tokens.push_back(std::move(t));
          continue;
        }
      }
      if (!unk_id) return fail("Unigram model has no unk_id for an unknown piece");
      // The unknown token keeps the text it stands for: offset trimming
      // looks at that text's spaces.
      tokens.push_back({*unk_id, std::string(piece), {b, e}});
    }
    return tokens;
  }
};

}  // namespace

Res<std::unique_ptr<Model>> make_unigram(const Json& j) {
  auto m = std::make_unique<UnigramModel>();
  if (!j.contains("vocab") || !j["vocab"].is_array()) return fail("Unigram model without vocab");
  const auto& vocab = j["vocab"];
  m->pieces.reserve(vocab.size());
  m->scores.reserve(vocab.size());
  for (const auto& entry : vocab) {
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_number())
      return fail("Unigram vocab entry must be [piece, score]");
    m->pieces.push_back(entry[0].get<std::string>());
    m->scores.push_back(entry[1].get<double>());
  }
  // The views point into m->pieces, so they are taken only once that vector has stopped growing; a
  // reallocation would move the strings.
  std::vector<std::pair<std::string_view, std::uint32_t>> entries;
  entries.reserve(m->pieces.size());
  for (std::uint32_t id = 0; id < m->pieces.size(); ++id) {
    entries.emplace_back(m->pieces[id], id);
    m->min_score = std::min(m->min_score, m->scores[id]);
  }
  m->trie = PrefixTrie(std::move(entries));
  // With no entries the loop leaves the initial maximum in place, which would turn the unknown
  // score into a huge positive number.
  if (m->pieces.empty()) m->min_score = 0;
  if (j.contains("unk_id") && !j["unk_id"].is_null()) {
    // Compared in 64 bits before narrowing: 4294967296 would otherwise become id 0. The vocabulary
    // has to be read first, since its size is the bound.
    if (!j["unk_id"].is_number_unsigned() || j["unk_id"].get<std::uint64_t>() >= m->pieces.size())
      return fail("Unigram unk_id is out of the vocabulary");
    m->unk_id = j["unk_id"].get<std::uint32_t>();
  }
  auto fallback = get_bool(j, "byte_fallback", false);
  if (!fallback) return std::unexpected(fallback.error());
  m->byte_fallback = *fallback;
  return std::unique_ptr<Model>(std::move(m));
}

}  // namespace quorvel::tokenizer::detail
