// The "pre_tokenizer" section: Metaspace, ByteLevel, Whitespace,
// WhitespaceSplit, BertPreTokenizer, Split, Punctuation, Digits,
// CharDelimiterSplit, Sequence.
#include "components.hpp"

#include <quorvel/base/panic.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <nlohmann/json.hpp>

namespace quorvel::tokenizer::detail {

namespace {

// An absent or null key gives the fallback. A value of another type, or a name not listed here, is
// an error and does not fall back.
Res<SplitBehavior> read_behavior(const Json& j, const char* key, SplitBehavior fallback) {
  if (!j.contains(key) || j[key].is_null()) return fallback;
  if (!j[key].is_string()) return fail(std::string("bad split behavior in ") + key);
  const auto v = j[key].get<std::string>();
  if (v == "Removed") return SplitBehavior::Removed;
  if (v == "Isolated") return SplitBehavior::Isolated;
  if (v == "MergedWithPrevious") return SplitBehavior::MergedWithPrevious;
  if (v == "MergedWithNext") return SplitBehavior::MergedWithNext;
  if (v == "Contiguous") return SplitBehavior::Contiguous;
  return fail("unsupported split behavior: " + v);
}

// Splits every piece on the chars for which `pred` holds.
template <class Pred>
Status split_on_chars(PreTokenizedString& s, Pred pred, SplitBehavior behavior) {
  return s.split([&](NormalizedString n) -> Res<std::vector<Split>> {
    // The ranges are byte positions in the current form of n, so they have to be computed from the
    // same text that is then cut.
    return as_splits(n.split(find_char_matches(n.get(), pred), behavior));
  });
}

class SequencePreTokenizer final : public PreTokenizer {
 public:
  explicit SequencePreTokenizer(std::vector<std::unique_ptr<PreTokenizer>> parts)
      : parts_(std::move(parts)) {}
  // Each part works on the pieces its predecessors left, so order matters. On an error the
  // remaining parts are skipped, and the changes already made to s are not undone here.
  Status pre_tokenize(PreTokenizedString& s) const override {
    for (const auto& p : parts_)
      if (auto r = p->pre_tokenize(s); !r) return r;
    return {};
  }

 private:
  std::vector<std::unique_ptr<PreTokenizer>> parts_;
};

// Always applies to each piece handed to the splitter, First only to a piece that starts at byte 0
// of the original input, Never to none.
enum class PrependScheme { Always, First, Never };

class MetaspacePreTokenizer final : public PreTokenizer {
 public:
  MetaspacePreTokenizer(char32_t replacement, PrependScheme scheme, bool split)
      : replacement_(replacement), scheme_(scheme), split_(split) {
    // The UTF-8 form is built once, for inserting and for the prefix test; replacement_ stays as a
    // code point for comparing chars. The two must stand for the same char.
    append_char(rep_, replacement);
  }
  Status pre_tokenize(PreTokenizedString& s) const override {
    return s.split([&](NormalizedString n) -> Res<std::vector<Split>> {
      // Only U+0020 is replaced; tabs, newlines and other white space stay. The replacement may
      // take more bytes than the space did (U+2581 takes three), which is why this can hit the
      // growth limit.
      if (!n.replace(find_char_matches(n.get(), [](char32_t c) { return c == U' '; }), rep_))
        return fail(std::string(kGrowthError));
      // Tested after the replacement, so a text that began with a space already has its prefix and
      // does not get a second one.
      bool starts = n.get().starts_with(rep_);
      if (scheme_ == PrependScheme::Always && !starts) n.prepend(rep_);
      if (scheme_ == PrependScheme::First && !starts && n.original_shift() == 0) n.prepend(rep_);
      if (!split_) return as_splits({std::move(n)});
      char32_t r = replacement_;
      // Each replacement char opens a new piece and stays with the word after it. With "_" as
      // replacement and Always, "hi you" becomes "_hi_you" and is cut into "_hi" and "_you".
      return as_splits(n.split(find_char_matches(n.get(), [r](char32_t c) { return c == r; }),
                               SplitBehavior::MergedWithNext));
    });
  }

 private:
  char32_t replacement_;
  std::string rep_;
  PrependScheme scheme_;
  bool split_;
};

// Compiled on the first call and then shared by all callers; initialisation of a function-local
// static is thread-safe. The pattern is a constant, so a failure to compile is a panic and not an
// error for the user.
const Pattern& byte_level_pattern() {
  // \s and \S spelled out so that U+0085 counts as space, as in the reference.
  static const Pattern p = [] {
    // Alternatives are tried left to right. A word takes one plain space in front of it, and the
    // look-ahead makes a longer run of spaces give up its last char for that: "a  b" splits into
    // "a", " " and " b". The last alternative catches what the look-ahead refuses, such as a
    // single newline directly before a letter.
    auto r = Pattern::regex(
        R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\x{85}\p{L}\p{N}]+|[\s\x{85}]+(?![^\s\x{85}])|[\s\x{85}]+)");
    if (!r) panic("byte-level split pattern must compile");
    return *r;
  }();
  return p;
}

class ByteLevelPreTokenizer final : public PreTokenizer {
 public:
  ByteLevelPreTokenizer(bool add_prefix_space, bool use_regex)
      : add_prefix_space_(add_prefix_space), use_regex_(use_regex) {}
  Status pre_tokenize(PreTokenizedString& s) const override {
    auto r = s.split([&](NormalizedString n) -> Res<std::vector<Split>> {
      // Done for each piece, not just the first of the text, and only a plain space counts as
      // already present.
      if (add_prefix_space_ && !n.get().starts_with(' ')) n.prepend(" ");
      if (!use_regex_) return as_splits({std::move(n)});
      auto m = byte_level_pattern().find_matches(n.get());
      if (!m) return std::unexpected(m.error());
      // Isolated keeps every match as a piece of its own, so nothing of the text is lost.
      return as_splits(n.split(std::move(*m), SplitBehavior::Isolated));
    });
    if (!r) return r;
    // Each byte of each char becomes one char of the byte-level alphabet.
    for (auto& split : s.splits) {
      // Pieces that already carry tokens are finished, so their text is not mapped.
      if (split.tokens) continue;
      const std::string& t = split.normalized.get();
      std::vector<CharChange> dest;
      // One entry per byte, so this is the exact final size.
      dest.reserve(t.size());
      for (std::size_t i = 0; i < t.size();) {
        // The first byte of a char replaces it and the others are inserted, so all of them stay
        // aligned to the whole source char. "é", bytes C3 A9, gives two entries with changes 0 and
        // 1. Marking both 0 would use up the next source char as well and shift every later
        // offset.
        auto d = text::decode_utf8(t, i);
        for (std::size_t k = 0; k < d.size; ++k)
          dest.push_back({byte_to_char(static_cast<unsigned char>(t[i + k])), k > 0 ? 1L : 0L});
        i += d.size;
      }
      // t refers to the text that is rewritten here, so dest has to be complete before this call.
      split.normalized.transform(dest, 0);
    }
    return {};
  }

 private:
  bool add_prefix_space_, use_regex_;
};

enum class CharClass { Word, Space, Other };

CharClass classify(char32_t c) {
  if (text::is_word_char(c)) return CharClass::Word;
  if (text::is_white_space(c)) return CharClass::Space;
  return CharClass::Other;
}

// Runs of word chars and runs of other non-space chars; spaces dropped.
class WhitespacePreTokenizer final : public PreTokenizer {
 public:
  Status pre_tokenize(PreTokenizedString& s) const override {
    return s.split([&](NormalizedString n) -> Res<std::vector<Split>> {
      const std::string& t = n.get();
      MatchList m;
      std::size_t run_start = 0;
      CharClass run = CharClass::Space;
      // Ends the current run at `end`. Space runs are flagged as matches, which Removed then
      // drops. "hi, you" gives (0, 2), (2, 3), (3, 4) flagged and (4, 7), hence "hi", "," and
      // "you".
      auto close = [&](std::size_t end) {
        if (run_start < end) m.push_back({{run_start, end}, run == CharClass::Space});
      };
      for (std::size_t i = 0; i < t.size();) {
        auto d = text::decode_utf8(t, i);
        CharClass c = classify(d.cp);
        // The test for i == 0 starts the first run whatever its class, so the initial value of run
        // has no effect; close(0) adds nothing because the range is empty.
        if (i == 0 || c != run) {
          close(i);
          run_start = i;
          run = c;
        }
        i += d.size;
      }
      // The last run has no change of class after it and must be closed by hand.
      close(t.size());
      return as_splits(n.split(std::move(m), SplitBehavior::Removed));
    });
  }
};

class WhitespaceSplitPreTokenizer final : public PreTokenizer {
 public:
  Status pre_tokenize(PreTokenizedString& s) const override {
    // Punctuation stays attached to its word: "hi, you" gives "hi," and "you".
    return split_on_chars(s, [](char32_t c) { return text::is_white_space(c); },
                          SplitBehavior::Removed);
  }
};

class BertPreTokenizer final : public PreTokenizer {
 public:
  Status pre_tokenize(PreTokenizedString& s) const override {
    auto r = split_on_chars(s, [](char32_t c) { return text::is_white_space(c); },
                            SplitBehavior::Removed);
    if (!r) return r;
    // Second pass, over the pieces left by the first: "hi," becomes "hi" and ",".
    return split_on_chars(s, is_bert_punctuation, SplitBehavior::Isolated);
  }
};

class PunctuationPreTokenizer final : public PreTokenizer {
 public:
  explicit PunctuationPreTokenizer(SplitBehavior b) : behavior_(b) {}
  Status pre_tokenize(PreTokenizedString& s) const override {
    return split_on_chars(s, is_bert_punctuation, behavior_);
  }

 private:
  SplitBehavior behavior_;
};

class DigitsPreTokenizer final : public PreTokenizer {
 public:
  explicit DigitsPreTokenizer(bool individual) : individual_(individual) {}
  Status pre_tokenize(PreTokenizedString& s) const override {
    // For "a123", Isolated gives "a", "1", "2", "3", while Contiguous keeps the run together as
    // "a", "123".
    return split_on_chars(s, [](char32_t c) { return text::is_numeric(c); },
                          individual_ ? SplitBehavior::Isolated : SplitBehavior::Contiguous);
  }

 private:
  bool individual_;
};

class CharDelimiterPreTokenizer final : public PreTokenizer {
 public:
  explicit CharDelimiterPreTokenizer(char32_t d) : delimiter_(d) {}
  Status pre_tokenize(PreTokenizedString& s) const override {
    char32_t d = delimiter_;
    return split_on_chars(s, [d](char32_t c) { return c == d; }, SplitBehavior::Removed);
  }

 private:
  char32_t delimiter_;
};

class SplitPreTokenizer final : public PreTokenizer {
 public:
  SplitPreTokenizer(Pattern p, SplitBehavior b, bool invert)
      : pattern_(std::move(p)), behavior_(b), invert_(invert) {}
  Status pre_tokenize(PreTokenizedString& s) const override {
    return s.split([&](NormalizedString n) -> Res<std::vector<Split>> {
      auto m = pattern_.find_matches(n.get());
      if (!m) return std::unexpected(m.error());
      // Inverting swaps the flags, so the text between matches becomes the separator. With [a-z]+
      // and Removed, "ab,cd" leaves "," normally, but "ab" and "cd" when inverted.
      return as_splits(n.split(invert_ ? invert_matches(std::move(*m)) : std::move(*m), behavior_));
    });
  }

 private:
  Pattern pattern_;
  SplitBehavior behavior_;
  bool invert_;
};

// Counts code points, not bytes: a char of three UTF-8 bytes passes, while an empty string or a
// letter followed by a separate combining mark is refused.
Res<char32_t> single_char(const Json& j, const char* key, std::string_view what) {
  auto s = get_string(j, key, what);
  if (!s) return std::unexpected(s.error());
  auto cs = chars_of(*s);
  if (cs.size() != 1) return fail(std::string(what) + ": " + key + " must be one char");
  return cs[0];
}

}  // namespace

Res<std::unique_ptr<PreTokenizer>> make_pre_tokenizer(const Json& j, int depth) {
  const std::string type = type_of(j);
  if (type == "Sequence") {
    // Checked before any child is built; each level of nesting adds one to depth, which bounds the
    // recursion.
    if (depth >= kMaxSequenceDepth) return fail("pre-tokenizer Sequence nested too deeply");
    if (!j.contains("pretokenizers") || !j["pretokenizers"].is_array())
      return fail("pre-tokenizer Sequence without pretokenizers");
    std::vector<std::unique_ptr<PreTokenizer>> parts;
    for (const auto& p : j["pretokenizers"]) {
      auto t = make_pre_tokenizer(p, depth + 1);
      if (!t) return std::unexpected(t.error());
      parts.push_back(std::move(*t));
    }
    return std::make_unique<SequencePreTokenizer>(std::move(parts));
  }
  if (type == "Metaspace") {
    auto rep = single_char(j, "replacement", "pre-tokenizer Metaspace");
    if (!rep) return std::unexpected(rep.error());
    PrependScheme scheme = PrependScheme::Always;
    // When prepend_scheme is given it decides alone and add_prefix_space is not read. Null counts
    // as absent.
    if (j.contains("prepend_scheme") && !j["prepend_scheme"].is_null()) {
      const auto v = j["prepend_scheme"].is_string() ? j["prepend_scheme"].get<std::string>() : "";
      if (v == "always") scheme = PrependScheme::Always;
      else if (v == "first") scheme = PrependScheme::First;
      else if (v == "never") scheme = PrependScheme::Never;
      else return fail("unsupported Metaspace prepend_scheme: " + v);
    } else {
      // Files written before prepend_scheme existed carry add_prefix_space.
      auto add = get_bool(j, "add_prefix_space", true);
      if (!add) return std::unexpected(add.error());
      // The older flag can only express Always or Never; First needs prepend_scheme.
      scheme = *add ? PrependScheme::Always : PrependScheme::Never;
    }
    auto split = get_bool(j, "split", true);
    if (!split) return std::unexpected(split.error());
    return std::make_unique<MetaspacePreTokenizer>(*rep, scheme, *split);
  }
  if (type == "ByteLevel") {
    auto add = get_bool(j, "add_prefix_space", true);
    auto use_regex = get_bool(j, "use_regex", true);
    if (!add || !use_regex) return fail("pre-tokenizer ByteLevel: bad flags");
    return std::make_unique<ByteLevelPreTokenizer>(*add, *use_regex);
  }
  if (type == "Whitespace") return std::make_unique<WhitespacePreTokenizer>();
  if (type == "WhitespaceSplit") return std::make_unique<WhitespaceSplitPreTokenizer>();
  if (type == "BertPreTokenizer") return std::make_unique<BertPreTokenizer>();
  if (type == "Punctuation") {
    auto b = read_behavior(j, "behavior", SplitBehavior::Isolated);
    if (!b) return std::unexpected(b.error());
    return std::make_unique<PunctuationPreTokenizer>(*b);
  }
  if (type == "Digits") {
    auto individual = get_bool(j, "individual_digits", false);
    if (!individual) return std::unexpected(individual.error());
    return std::make_unique<DigitsPreTokenizer>(*individual);
  }
  if (type == "CharDelimiterSplit") {
    auto d = single_char(j, "delimiter", "pre-tokenizer CharDelimiterSplit");
    if (!d) return std::unexpected(d.error());
    return std::make_unique<CharDelimiterPreTokenizer>(*d);
  }
  if (type == "Split") {
    // An absent pattern is passed on as null, which read_pattern reports as a missing pattern.
    auto p = read_pattern(j.value("pattern", Json()), "pre-tokenizer Split");
    if (!p) return std::unexpected(p.error());
    auto b = read_behavior(j, "behavior", SplitBehavior::Isolated);
    if (!b) return std::unexpected(b.error());
    auto invert = get_bool(j, "invert", false);
    if (!invert) return std::unexpected(invert.error());
    return std::make_unique<SplitPreTokenizer>(std::move(*p), *b, *invert);
  }
  return fail("unsupported pre-tokenizer: " + (type.empty() ? std::string("(no type)") : type));
}

}  // namespace quorvel::tokenizer::detail
