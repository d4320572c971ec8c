// Reading tokenizer.json and running one encoding:
//   added tokens cut out of the raw text -> normalizer on the other pieces ->
//   added tokens cut out of the normalized pieces -> pre-tokenizer -> model
//   -> truncation -> post-processor -> padding.
#include <quorvel/tokenizer/tokenizer.hpp>

#include <quorvel/base/file.hpp>

#include "components.hpp"
#include "models.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quorvel::tokenizer {

using namespace detail;

namespace {

// `normalized` decides which of the two matchers looks for the token. `special` does not affect
// matching directly: it sets the default of `normalized` and selects the ids that
// special_token_ids returns.
struct AddedToken {
  std::uint32_t id;
  std::string content;
  bool single_word, lstrip, rstrip, normalized, special;
};

// Added tokens matched leftmost-longest, without overlaps.
class AddedTokenMatcher {
 public:
  // A default matcher reports empty(), and split_added then passes pieces through without
  // consulting the trie.
  AddedTokenMatcher() = default;
  // (pattern, index into the added tokens) pairs.
  explicit AddedTokenMatcher(const std::vector<std::pair<std::string, std::uint32_t>>& patterns)
      : trie_([&] {
          std::vector<std::pair<std::string_view, std::uint32_t>> e(patterns.begin(), patterns.end());
          return e;
        }()),
        any_(!patterns.empty()) {}
  bool empty() const { return !any_; }

  // (token index or none, range) pieces covering `s`.
  std::vector<std::pair<std::optional<std::size_t>, Offsets>> find(
      std::string_view s, const std::vector<AddedToken>& tokens) const {
    // The pieces come out in text order. With "<s>" as a token, "a<s>b" gives none [0,1), the
    // token [1,4) and none [4,5).
    std::vector<std::pair<std::optional<std::size_t>, Offsets>> out;
    if (s.empty()) {
      // Empty input still yields one piece, so the caller's piece does not vanish.
      out.push_back({std::nullopt, {0, 0}});
      return out;
    }
    std::size_t start_offset = 0;
    for (std::size_t i = 0; i < s.size();) {
      std::size_t best_len = 0;
      std::uint32_t best = 0;
      // The last prefix reported wins, so longest-match depends on for_each_prefix reporting them
      // in growing length.
      trie_.for_each_prefix(s.substr(i), [&](std::size_t len, std::uint32_t idx) {
        best_len = len;
        best = idx;
      });
      if (best_len == 0) {
        // Stepping by one byte may land inside a multi-byte char. That is harmless for matching,
        // as a valid UTF-8 pattern cannot begin with a continuation byte.
        ++i;
        continue;
      }
      std::size_t start = i, stop = i + best_len;
      // The scan moves past the match before the word check. A rejected match is therefore skipped
      // whole, with no retry of a shorter token, and its text stays in the open piece because
      // start_offset has not moved.
      i = stop;
      const AddedToken& t = tokens[best];
      if (t.single_word) {
        // For a single_word token "cat", "concat" is rejected because 'n' precedes it, while "a
        // cat." is accepted: a space and a full stop are not word chars.
        bool start_space = start == 0 || !ends_with_word(s.substr(0, start));
        bool stop_space = stop == s.size() || !starts_with_word(s.substr(stop));
        if (!start_space || !stop_space) continue;
      }
      // The lower bound start_offset keeps lstrip from taking back whitespace that the previous
      // token already claimed through rstrip.
      if (t.lstrip) start = std::max(start_of_trailing_space(s.substr(0, start)), start_offset);
      if (t.rstrip) stop += length_of_leading_space(s.substr(stop));
      if (start_offset < start) out.push_back({std::nullopt, {start_offset, start}});
      out.push_back({best, {start, stop}});
      start_offset = stop;
    }
    if (start_offset != s.size()) out.push_back({std::nullopt, {start_offset, s.size()}});
    return out;
  }

 private:
  static bool ends_with_word(std::string_view s) {
    return !s.empty() && text::is_word_char(text::decode_utf8_before(s, s.size()).cp);
  }
  static bool starts_with_word(std::string_view s) {
    return !s.empty() && text::is_word_char(text::decode_utf8(s, 0).cp);
  }
  // Walks back one whole char at a time and returns a byte offset: s.size() when there is no
  // trailing whitespace, 0 when there is nothing else.
  static std::size_t start_of_trailing_space(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0) {
      auto d = text::decode_utf8_before(s, end);
      if (!text::is_white_space(d.cp)) break;
      end -= d.size;
    }
    return end;
  }
  static std::size_t length_of_leading_space(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      auto d = text::decode_utf8(s, i);
      if (!text::is_white_space(d.cp)) break;
      i += d.size;
    }
    return i;
  }

  PrefixTrie trie_;
  bool any_ = false;
};

enum class Direction { Left, Right };

// Lengths of truncation and padding above this are refused at load: no
// model takes more tokens, and padding to a length read from the file
// would allocate whatever it says.
constexpr std::uint64_t kMaxSequenceLength = std::uint64_t{1} << 20;

// One sequence is encoded at a time, so the stride (which only shapes the
// overflowing pieces, never returned here) does not matter, and
// LongestFirst and OnlyFirst cut the same way.
struct Truncation {
  // Counts the special tokens too; run subtracts them before it cuts.
  std::size_t max_length;
  Direction direction;
  bool only_second;  // needs a second sequence: cutting fails
};

struct Padding {
  // When multiple_of is also set, this length is rounded up as well: 10 with a multiple of 8 pads
  // to 16.
  std::optional<std::size_t> fixed;  // none: pad to the encoding's own length
  std::optional<std::size_t> multiple_of;
  Direction direction;
  std::uint32_t pad_id;
  std::string pad_token;
};

// A missing or null direction means Right. A value that is not a string compares unequal to both
// names and ends in the error.
Res<Direction> read_direction(const Json& j) {
  if (!j.contains("direction") || j["direction"].is_null()) return Direction::Right;
  if (j["direction"] == "Right") return Direction::Right;
  if (j["direction"] == "Left") return Direction::Left;
  return fail("unsupported direction in truncation or padding");
}

}  // namespace

// Holds everything build read from the JSON. Encoding goes through const methods, so all per-call
// state lives in run's locals.
struct Tokenizer::Impl {
  std::vector<AddedToken> added;
  AddedTokenMatcher raw_matcher;         // added tokens with normalized == false
  AddedTokenMatcher normalized_matcher;  // the others, matched after normalisation
  std::unique_ptr<Normalizer> normalizer;
  std::unique_ptr<PreTokenizer> pre_tokenizer;
  std::unique_ptr<Model> model;
  std::unique_ptr<PostProcessor> post_processor;
  std::optional<Truncation> truncation;
  std::optional<Padding> padding;

  // Cuts every piece handed to it at the matcher's tokens. A matched piece gets its token at once,
  // and run later sends only the pieces without tokens to the model.
  Status split_added(PreTokenizedString& p, const AddedTokenMatcher& matcher) const {
    return p.split([&](NormalizedString n) -> Res<std::vector<Split>> {
      std::vector<Split> out;
      if (matcher.empty()) {
        out.push_back({std::move(n), std::nullopt});
        return out;
      }
      for (auto& [index, range] : matcher.find(n.get(), added)) {
        NormalizedString piece = n.slice(range.first, range.second);
        if (index) {
          std::string value = piece.get();
          // The length must be read before `value` is moved into the token. The offsets are
          // relative to the piece; run maps them back to the input text.
          std::size_t len = value.size();
          std::vector<Token> t{{added[*index].id, std::move(value), {0, len}}};
          out.push_back({std::move(piece), std::move(t)});
        } else {
          out.push_back({std::move(piece), std::nullopt});
        }
      }
      return out;
    });
  }

  // Shared by encode and encode_untruncated; `limit` switches truncation and padding together.
  // Offsets are bytes of `text` on return but chars in the middle part, so a step added here must
  // know which unit it sees.
  Res<WorkEncoding> run(std::string_view text, bool add_special, bool limit) const {
    // Checked first because the later steps, such as the char walk that fills char_start, decode
    // the text as UTF-8.
    if (!text::is_valid_utf8(text)) return fail("text is not valid UTF-8");
    PreTokenizedString p;
    p.splits.push_back({NormalizedString(text, 0), std::nullopt});
    // This pass must precede normalisation, since these tokens are matched as written and a
    // normalizer could alter their text.
    if (auto r = split_added(p, raw_matcher); !r) return std::unexpected(r.error());
    if (auto r = p.split([&](NormalizedString n) -> Res<std::vector<Split>> {
          if (normalizer) {
            if (auto s = normalizer->normalize(n); !s) return std::unexpected(s.error());
            // Growth is checked right after each normalisation, before the pre-tokenizer and the
            // model spend work on the piece.
            if (!n.fits_growth_limit()) return fail(std::string(kGrowthError));
          }
          std::vector<Split> out;
          out.push_back({std::move(n), std::nullopt});
          return out;
        });
        !r)
      return std::unexpected(r.error());
    // The second pass runs after normalisation because its patterns were normalized too, in build.
    if (auto r = split_added(p, normalized_matcher); !r) return std::unexpected(r.error());
    if (pre_tokenizer)
      if (auto r = pre_tokenizer->pre_tokenize(p); !r) return std::unexpected(r.error());

    WorkEncoding e;
    for (auto& split : p.splits) {
      if (!split.tokens) {
        auto t = model->tokenize(split.normalized.get());
        if (!t) return std::unexpected(t.error());
        split.tokens = std::move(*t);
      }
      for (auto& tok : *split.tokens) {
        // Maps offsets within the normalized piece to the original text, and keeps the token's own
        // offsets where no mapping exists.
        auto off = split.normalized.convert_offsets(tok.offsets).value_or(tok.offsets);
        e.push(tok.id, std::move(tok.value), off);
      }
    }

    // The post-processors work in chars, as the reference does when it
    // reports char offsets (the form the models were evaluated with): a
    // byte-level offset trim must never end inside a multi-byte char.
    std::vector<std::size_t> char_start;  // byte offset of each char, then text.size()
    char_start.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); i += text::decode_utf8(text, i).size) char_start.push_back(i);
    // The end entry gives an offset at the end of the text a char index, and it keeps the table
    // non-empty for empty text.
    char_start.push_back(text.size());
    auto to_char = [&](std::size_t b) {
      // Takes the first char that starts at or after b. For "é!" the table is 0, 2, 3: byte 2
      // becomes char 1, and byte 1, inside the é, is rounded up to char 1 as well.
      return static_cast<std::size_t>(std::lower_bound(char_start.begin(), char_start.end(), b) - char_start.begin());
    };
    for (auto& [s, t] : e.offsets) {
      s = to_char(s);
      t = to_char(t);
    }

    if (limit && truncation) {
      // Room for the special tokens is reserved before the cut, because the post-processor adds
      // them afterwards. With max_length 512 and 2 added tokens, 510 are kept.
      std::size_t added_count = add_special && post_processor ? post_processor->added_tokens() : 0;
      // Also keeps the unsigned subtraction below from wrapping to a huge `keep`.
      if (added_count > truncation->max_length)
        return fail("truncation max_length is smaller than the special tokens added");
      std::size_t keep = truncation->max_length - added_count;
      if (e.ids.size() > keep && truncation->only_second)
        return fail("truncation strategy OnlySecond needs a second sequence");
      if (e.ids.size() > keep) {
        // Right keeps the start and Left keeps the end. With 5 tokens and keep = 3, Left erases
        // the first 2, while Right erases nothing there and resize drops the last 2.
        std::size_t from = truncation->direction == Direction::Right ? 0 : e.ids.size() - keep;
        auto cut = [&](auto& v) {
          v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(from));
          v.resize(keep);
        };
        // These vectors run in parallel, one entry per token, so each must get the same cut.
        cut(e.ids);
        cut(e.tokens);
        cut(e.offsets);
        cut(e.attention_mask);
      }
    }
    // Runs after truncation, so the special tokens it adds are not cut off. It also runs when
    // add_special is false and is told so by the argument.
    if (post_processor) post_processor->process(e, add_special);
    if (limit && padding) {
      // Without a fixed length the target starts at the current size, so only multiple_of can add
      // padding: 13 tokens with a multiple of 8 become 13 + (8 - 5) = 16. An encoding already
      // longer than the target is left alone.
      std::size_t target = padding->fixed.value_or(e.ids.size());
      if (padding->multiple_of && *padding->multiple_of > 0 && target % *padding->multiple_of != 0)
        target += *padding->multiple_of - target % *padding->multiple_of;
      if (e.ids.size() < target) {
        std::size_t n = target - e.ids.size();
        auto pad = [&](auto& v, auto value) {
          using V = std::decay_t<decltype(v)>;
          V extra(n, value);
          if (padding->direction == Direction::Right) v.insert(v.end(), extra.begin(), extra.end());
          else v.insert(v.begin(), extra.begin(), extra.end());
        };
        pad(e.ids, padding->pad_id);
        pad(e.tokens, padding->pad_token);
        // Still in chars here; {0, 0} becomes byte 0 in the conversion below, as char_start always
        // begins with 0.
        pad(e.offsets, Offsets{0, 0});
        pad(e.attention_mask, std::uint32_t{0});
      }
    }
    // Back to bytes for the caller. A char index used as an end turns into the start of the next
    // char, or text.size() after the last one. The clamp keeps an index past the table on that
    // final entry.
    for (auto& [s, t] : e.offsets) {
      s = char_start[std::min(s, char_start.size() - 1)];
      t = char_start[std::min(t, char_start.size() - 1)];
    }
    return e;
  }
};

namespace {

Res<AddedToken> read_added_token(const Json& t) {
  if (!t.is_object() || !t.contains("id") || !t["id"].is_number_unsigned() || !t.contains("content") ||
      !t["content"].is_string())
    return fail("added token without id or content");
  AddedToken a{};
  a.id = t["id"].get<std::uint32_t>();
  a.content = t["content"].get<std::string>();
  auto special = get_bool(t, "special", false);
  auto single = get_bool(t, "single_word", false);
  auto lstrip = get_bool(t, "lstrip", false);
  auto rstrip = get_bool(t, "rstrip", false);
  if (!special || !single || !lstrip || !rstrip) return fail("added token: bad flags");
  // The default depends on `special`, so that flag has to be read first: special tokens are
  // matched in the raw text unless the file says otherwise.
  auto normalized = get_bool(t, "normalized", !*special);
  if (!normalized) return std::unexpected(normalized.error());
  a.special = *special;
  a.single_word = *single;
  a.lstrip = *lstrip;
  a.rstrip = *rstrip;
  a.normalized = *normalized;
  return a;
}

// Stops at the first section that fails. The normalizer must be built before the added tokens are
// read, because their patterns are passed through it.
Res<std::shared_ptr<Tokenizer::Impl>> build(const Json& doc) {
  if (!doc.is_object()) return fail("tokenizer.json is not an object");
  auto impl = std::make_shared<Tokenizer::Impl>();
  if (!doc.contains("model")) return fail("tokenizer.json has no model");
  auto model = make_model(doc["model"]);
  if (!model) return std::unexpected(model.error());
  impl->model = std::move(*model);
  if (doc.contains("normalizer") && !doc["normalizer"].is_null()) {
    auto n = make_normalizer(doc["normalizer"]);
    if (!n) return std::unexpected(n.error());
    impl->normalizer = std::move(*n);
  }
  if (doc.contains("pre_tokenizer") && !doc["pre_tokenizer"].is_null()) {
    auto p = make_pre_tokenizer(doc["pre_tokenizer"]);
    if (!p) return std::unexpected(p.error());
    impl->pre_tokenizer = std::move(*p);
  }
  if (doc.contains("post_processor") && !doc["post_processor"].is_null()) {
    auto p = make_post_processor(doc["post_processor"]);
    if (!p) return std::unexpected(p.error());
    impl->post_processor = std::move(*p);
  }
  if (doc.contains("added_tokens") && !doc["added_tokens"].is_null()) {
    if (!doc["added_tokens"].is_array()) return fail("added_tokens must be a list");
    for (const auto& t : doc["added_tokens"]) {
      auto a = read_added_token(t);
      if (!a) return std::unexpected(a.error());
      // A token without text can match nothing, so it is dropped entirely and the id and text
      // lookups do not know it either.
      if (a->content.empty()) continue;
      impl->added.push_back(std::move(*a));
    }
    std::vector<std::pair<std::string, std::uint32_t>> raw, normalized;
    // The matchers store the index i, not the token id, and find uses it to subscript `added`. The
    // vector must not be reordered or shortened once the matchers exist.
    for (std::uint32_t i = 0; i < impl->added.size(); ++i) {
      const AddedToken& a = impl->added[i];
      if (!a.normalized) {
        raw.emplace_back(a.content, i);
        continue;
      }
      // A normalized token is looked for in its own normalized form.
      NormalizedString content(a.content, 0);
      if (impl->normalizer)
        if (auto r = impl->normalizer->normalize(content); !r) return std::unexpected(r.error());
      // A token whose normalized form is empty is never matched, but it stays in `added` and can
      // still be looked up by id or content.
      if (!content.empty()) normalized.emplace_back(content.get(), i);
    }
    impl->raw_matcher = AddedTokenMatcher(raw);
    impl->normalized_matcher = AddedTokenMatcher(normalized);
  }
  if (doc.contains("truncation") && !doc["truncation"].is_null()) {
    const Json& t = doc["truncation"];
    // The contains test must come first, since operator[] on a const Json requires the key to
    // exist. It is also false for a value that is not an object, which then gives this error.
    if (!t.contains("max_length") || !t["max_length"].is_number_unsigned())
      return fail("truncation without max_length");
    if (t["max_length"].get<std::uint64_t>() > kMaxSequenceLength)
      return fail("truncation max_length is larger than " + std::to_string(kMaxSequenceLength) + " tokens");
    auto dir = read_direction(t);
    if (!dir) return std::unexpected(dir.error());
    // value() throws when the field is present but not a string; from_json turns that into an
    // error.
    const std::string strategy = t.value("strategy", std::string("LongestFirst"));
    if (strategy != "LongestFirst" && strategy != "OnlyFirst" && strategy != "OnlySecond")
      return fail("unsupported truncation strategy: " + strategy);
    impl->truncation = Truncation{t["max_length"].get<std::size_t>(), *dir, strategy == "OnlySecond"};
  }
  if (doc.contains("padding") && !doc["padding"].is_null()) {
    const Json& p = doc["padding"];
    Padding pad{};
    auto dir = read_direction(p);
    if (!dir) return std::unexpected(dir.error());
    pad.direction = *dir;
    const Json strategy = p.value("strategy", Json("BatchLongest"));
    const std::string too_long = " is larger than " + std::to_string(kMaxSequenceLength) + " tokens";
    // The strategy is either the string "BatchLongest" or an object such as {"Fixed": 128}. Any
    // other shape, including a Fixed that is not an unsigned number, ends in the error below.
    if (strategy.is_object() && strategy.contains("Fixed") && strategy["Fixed"].is_number_unsigned()) {
      if (strategy["Fixed"].get<std::uint64_t>() > kMaxSequenceLength) return fail("padding length" + too_long);
      pad.fixed = strategy["Fixed"].get<std::size_t>();
    } else if (strategy != "BatchLongest") {
      return fail("unsupported padding strategy");
    }
    // Null or any other value that is not an unsigned number leaves the multiple unset. A 0 is
    // stored, but run ignores it, which avoids a modulo by zero.
    if (p.contains("pad_to_multiple_of") && p["pad_to_multiple_of"].is_number_unsigned()) {
      if (p["pad_to_multiple_of"].get<std::uint64_t>() > kMaxSequenceLength)
        return fail("padding pad_to_multiple_of" + too_long);
      pad.multiple_of = p["pad_to_multiple_of"].get<std::size_t>();
    }
    pad.pad_id = p.value("pad_id", 0u);
    pad.pad_token = p.value("pad_token", std::string("[PAD]"));
    impl->padding = std::move(pad);
  }
  return impl;
}

// Hands over ids, mask and offsets by move; the token strings served only the steps inside run and
// are dropped.
Encoding public_encoding(WorkEncoding&& e) {
  return Encoding{std::move(e.ids), std::move(e.attention_mask), std::move(e.offsets)};
}

}  // namespace

std::expected<Tokenizer, TokenizerError> Tokenizer::from_json(std::string_view json) {
  // With exceptions off, malformed JSON gives a discarded value, tested next. The try block below
  // is for type errors raised while build reads the fields.
  Json doc = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("tokenizer.json is not valid JSON");
  try {
    auto impl = build(doc);
    if (!impl) return std::unexpected(impl.error());
    return Tokenizer(std::move(*impl));
  } catch (const nlohmann::json::exception&) {
    // A field of an unexpected type that the checks above did not catch.
    return fail("tokenizer.json has a field of an unexpected type");
  }
}

std::expected<Tokenizer, TokenizerError> Tokenizer::from_file(const std::filesystem::path& path) {
  // The size limit makes an oversized file fail here, before any JSON is parsed.
  auto text = read_whole_file(path, kMaxTokenizerFileBytes);
  if (!text) {
    // The system's own failures keep the short text; the limits say which.
    const FileReadError& why = text.error();
    return fail("cannot read " + path.string() + (why.os_error == 0 ? ": " + why.message() : ""));
  }
  return from_json(text->view());
}

std::expected<Encoding, TokenizerError> Tokenizer::encode(std::string_view text,
                                                          bool add_special_tokens) const {
  auto e = impl_->run(text, add_special_tokens, true);
  if (!e) return std::unexpected(e.error());
  return public_encoding(std::move(*e));
}

// Turning the limit off skips padding as well as truncation, so a fixed padding length has no
// effect on this result.
std::expected<Encoding, TokenizerError> Tokenizer::encode_untruncated(std::string_view text,
                                                                      bool add_special_tokens) const {
  auto e = impl_->run(text, add_special_tokens, false);
  if (!e) return std::unexpected(e.error());
  return public_encoding(std::move(*e));
}

// Added tokens take precedence over the model's vocabulary, and among equal contents the first in
// file order wins. The comparison uses the content as written, not its normalized form.
std::optional<std::uint32_t> Tokenizer::token_to_id(std::string_view token) const {
  for (const auto& a : impl_->added)
    if (a.content == token) return a.id;
  return impl_->model->token_to_id(token);
}

// Same precedence as token_to_id: an id found among the added tokens hides the model's entry for
// it.
std::optional<std::string> Tokenizer::id_to_token(std::uint32_t id) const {
  for (const auto& a : impl_->added)
    if (a.id == id) return a.content;
  return impl_->model->id_to_token(id);
}

// None means that encode does not truncate. Otherwise the number includes the special tokens, so
// less room is left for the text when they are added.
std::optional<std::size_t> Tokenizer::truncation_max_length() const {
  if (!impl_->truncation) return std::nullopt;
  return impl_->truncation->max_length;
}

// Covers just the added tokens flagged special, in file order; an id listed twice appears twice.
std::vector<std::uint32_t> Tokenizer::special_token_ids() const {
  std::vector<std::uint32_t> out;
  for (const auto& a : impl_->added)
    if (a.special) out.push_back(a.id);
  return out;
}

}  // namespace quorvel::tokenizer
