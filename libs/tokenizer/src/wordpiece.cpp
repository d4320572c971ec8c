// WordPiece: greedy longest-match-first over each word, later pieces
// spelled with the continuing-subword prefix ("##"); a word that cannot be
// spelled, or is too long, becomes one unknown token.
#include "models.hpp"

#include <quorvel/text/utf8.hpp>

#include <nlohmann/json.hpp>

namespace quorvel::tokenizer::detail {

namespace {

class WordPieceModel final : public VocabObjectModel {
 public:
  std::string unk_token;
  std::string prefix;
  std::size_t max_chars = 100;


  // Stands for the whole word, so the range runs from 0 to its byte length.
  Res<std::vector<Token>> unknown(std::string_view word) const {
    auto it = ids.find(unk_token);
    if (it == ids.end()) return fail("WordPiece unk_token is not in the vocabulary");
    return std::vector<Token>{{it->second, unk_token, {0, word.size()}}};
  }

  Res<std::vector<Token>> tokenize(std::string_view word) const override {
    // The limit counts chars, not bytes, and a word of exactly max_chars is still split.
    if (text::char_count(word) > max_chars) return unknown(word);
    std::vector<Token> out;
    std::string candidate;
    for (std::size_t start = 0; start < word.size();) {
      std::size_t end = word.size();
      bool found = false;
      // Shrinks from the right until a piece matches. With un, ##aff and ##able, "unaffable" gives
      // {0, 2}, then {2, 5}, then {5, 9}; the ranges never count the prefix.
      while (start < end) {
        candidate.clear();
        if (start > 0) candidate = prefix;
        candidate.append(word.substr(start, end - start));
        if (auto it = ids.find(candidate); it != ids.end()) {
          out.push_back({it->second, candidate, {start, end}});
          found = true;
          break;
        }
        // Steps back one whole char, so a cut does not fall inside a UTF-8 sequence. Since start <
        // end, the last char of candidate comes from the word and not from the prefix.
        end -= text::decode_utf8_before(candidate, candidate.size()).size;
      }
      // Pieces already in out are dropped: a word whose tail has no match becomes one unknown
      // token, not a partial spelling.
      if (!found) return unknown(word);
      start = end;
    }
    return out;
  }
};

}  // namespace

Res<std::unique_ptr<Model>> make_wordpiece(const Json& j) {
  auto m = std::make_unique<WordPieceModel>();
  if (auto r = m->read_vocab(j.value("vocab", Json()), "WordPiece model"); !r)
    return std::unexpected(r.error());
  auto unk = get_string(j, "unk_token", "WordPiece model");
  if (!unk) return std::unexpected(unk.error());
  m->unk_token = *unk;
  // The default stays when the key is absent or not a string; an empty string does replace it.
  m->prefix = "##";
  if (j.contains("continuing_subword_prefix") && j["continuing_subword_prefix"].is_string())
    m->prefix = j["continuing_subword_prefix"].get<std::string>();
  // A negative or non-integer value is ignored and leaves the limit at 100.
  if (j.contains("max_input_chars_per_word") && j["max_input_chars_per_word"].is_number_unsigned())
    m->max_chars = j["max_input_chars_per_word"].get<std::size_t>();
  return std::unique_ptr<Model>(std::move(m));
}

}  // namespace quorvel::tokenizer::detail
