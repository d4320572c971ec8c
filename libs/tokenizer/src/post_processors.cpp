// The "post_processor" section: TemplateProcessing, BertProcessing,
// RobertaProcessing, ByteLevel (offset trimming) and Sequence. Added special
// tokens carry the offsets (0, 0).
#include "components.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <nlohmann/json.hpp>

namespace quorvel::tokenizer::detail {

namespace {

// The two vectors run in parallel: add_special loops over ids and reads tokens at the same index,
// so they must have equal length. token_pair builds one entry in each, and read_template rejects a
// special token whose two lists differ in size.
struct SpecialPiece {
  std::vector<std::uint32_t> ids;
  std::vector<std::string> tokens;
};

// A template item: the input sequence, or one special token (which may
// stand for several ids).
struct TemplateItem {
  // When true, special stays empty and is not read; the encoding being processed goes in at this
  // place.
  bool is_sequence;
  SpecialPiece special;
};

void add_special(WorkEncoding& out, const SpecialPiece& p) {
  for (std::size_t i = 0; i < p.ids.size(); ++i) out.push(p.ids[i], p.tokens[i], {0, 0});
}

// Moves the token strings out of `in` but copies the rest, so `in` keeps its length with tokens
// that must not be read again. Both callers overwrite it straight afterwards. The attention mask
// is carried over, not reset, and all four vectors of `in` must be as long as its ids.
void append(WorkEncoding& out, WorkEncoding& in) {
  for (std::size_t i = 0; i < in.ids.size(); ++i) {
    out.ids.push_back(in.ids[i]);
    out.tokens.push_back(std::move(in.tokens[i]));
    out.offsets.push_back(in.offsets[i]);
    out.attention_mask.push_back(in.attention_mask[i]);
  }
}

class TemplateProcessor final : public PostProcessor {
 public:
  explicit TemplateProcessor(std::vector<TemplateItem> items) : items_(std::move(items)) {}
  std::size_t added_tokens() const override {
    std::size_t n = 0;
    // Counts ids, not items: a special token declared with three ids adds 3.
    for (const auto& it : items_)
      if (!it.is_sequence) n += it.special.ids.size();
    return n;
  }
  void process(WorkEncoding& e, bool add_special_tokens) const override {
    // Without special tokens the template is not applied at all and the encoding stays as it came
    // in.
    if (!add_special_tokens) return;
    // Built separately because items ahead of the sequence have to land in front of tokens that
    // already exist in e.
    WorkEncoding out;
    for (const auto& it : items_) {
      if (it.is_sequence) append(out, e);
      else add_special(out, it.special);
    }
    e = std::move(out);
  }

 private:
  std::vector<TemplateItem> items_;
};

bool is_trimmed_space(char32_t c) { return c == byte_to_char(' ') || text::is_white_space(c); }

// Moves each token's offsets inside its leading and trailing spaces, except
// the space added in front of the first word.
void trim_offsets(WorkEncoding& e, bool add_prefix_space) {
  for (std::size_t i = 0; i < e.ids.size(); ++i) {
    auto cs = chars_of(e.tokens[i]);
    std::size_t leading = 0, trailing = 0;
    while (leading < cs.size() && is_trimmed_space(cs[leading])) ++leading;
    while (trailing < cs.size() && is_trimmed_space(cs[cs.size() - 1 - trailing])) ++trailing;
    // A reference, so the edits below change the encoding in place. A token of one space and
    // "hello" at (5, 11) ends at (6, 11).
    auto& off = e.offsets[i];
    if (leading > 0) {
      // Testing the offset as well as the index keeps the first word recognisable when an earlier
      // step has put a special token, with offsets (0, 0), at index 0.
      bool is_first = i == 0 || off.first == 0;
      // Only a single leading space is taken for the added one. With two or more, all of them are
      // trimmed, also on the first token.
      if (is_first && add_prefix_space && leading == 1) leading = 0;
      // The clamp keeps the range from turning inside out when the token is nothing but spaces.
      // One space at (5, 6) counts as both leading and trailing: the start moves to 6 here, then
      // the end is held at 6 below, giving the empty range (6, 6).
      off.first = std::min(off.first + leading, off.second);
    }
    // The offsets are unsigned, so the comparison has to come before the subtraction or a small
    // end would wrap round to a huge one.
    if (trailing > 0 && off.second >= trailing) off.second = std::max(off.second - trailing, off.first);
  }
}

class ByteLevelProcessor final : public PostProcessor {
 public:
  ByteLevelProcessor(bool trim, bool add_prefix_space) : trim_(trim), add_prefix_space_(add_prefix_space) {}
  std::size_t added_tokens() const override { return 0; }
  // The flag is left unnamed because trimming does not depend on it; this step adds no tokens.
  void process(WorkEncoding& e, bool) const override {
    if (trim_) trim_offsets(e, add_prefix_space_);
  }

 private:
  bool trim_, add_prefix_space_;
};

// [CLS] A [SEP]; RoBERTa also trims byte-level offsets first.
class WrapProcessor final : public PostProcessor {
 public:
  WrapProcessor(SpecialPiece cls, SpecialPiece sep, bool trim, bool add_prefix_space)
      : cls_(std::move(cls)), sep_(std::move(sep)), trim_(trim), add_prefix_space_(add_prefix_space) {}
  // Holds because token_pair gives cls_ and sep_ exactly one id each.
  std::size_t added_tokens() const override { return 2; }
  void process(WorkEncoding& e, bool add_special_tokens) const override {
    // Runs before the early return, so offsets are trimmed even when no special tokens are wanted,
    // and before wrapping, so that index 0 is still the first token of the text.
    if (trim_) trim_offsets(e, add_prefix_space_);
    if (!add_special_tokens) return;
    WorkEncoding out;
    add_special(out, cls_);
    append(out, e);
    add_special(out, sep_);
    e = std::move(out);
  }

 private:
  SpecialPiece cls_, sep_;
  bool trim_, add_prefix_space_;
};

class SequenceProcessor final : public PostProcessor {
 public:
  explicit SequenceProcessor(std::vector<std::unique_ptr<PostProcessor>> parts) : parts_(std::move(parts)) {}
  std::size_t added_tokens() const override {
    std::size_t n = 0;
    // The parts run one after another on the same encoding, so what they add sums up.
    for (const auto& p : parts_) n += p->added_tokens();
    return n;
  }
  void process(WorkEncoding& e, bool add_special_tokens) const override {
    for (const auto& p : parts_) p->process(e, add_special_tokens);
  }

 private:
  std::vector<std::unique_ptr<PostProcessor>> parts_;
};

// The file has the token first and the id second, while SpecialPiece takes ids first: ["[SEP]",
// 102] becomes ids {102} and tokens {"[SEP]"}. Array type and size are tested before elements 0
// and 1 are touched, and negative or fractional ids are refused.
Res<SpecialPiece> token_pair(const Json& j, const char* key, std::string_view what) {
  if (!j.contains(key) || !j[key].is_array() || j[key].size() != 2 || !j[key][0].is_string() ||
      !j[key][1].is_number_unsigned())
    return fail(std::string(what) + ": " + key + " must be [token, id]");
  return SpecialPiece{{j[key][1].get<std::uint32_t>()}, {j[key][0].get<std::string>()}};
}

Res<std::vector<TemplateItem>> read_template(const Json& j) {
  if (!j.contains("single") || !j["single"].is_array())
    return fail("post-processor TemplateProcessing without a single template");
  const Json specials = j.value("special_tokens", Json::object());
  std::vector<TemplateItem> items;
  for (const auto& piece : j["single"]) {
    // Only the presence of the key counts; its value is not read.
    if (piece.contains("Sequence")) {
      items.push_back({true, {}});
      continue;
    }
    if (!piece.contains("SpecialToken") || !piece["SpecialToken"].contains("id") ||
        !piece["SpecialToken"]["id"].is_string())
      return fail("post-processor TemplateProcessing: bad template piece");
    const auto name = piece["SpecialToken"]["id"].get<std::string>();
    // The name must be looked up with contains first: operator[] on a const Json has undefined
    // behaviour for a missing key.
    if (!specials.is_object() || !specials.contains(name))
      return fail("post-processor TemplateProcessing: special token not declared");
    const Json& sp = specials[name];
    SpecialPiece p;
    if (!sp.contains("ids") || !sp["ids"].is_array() || !sp.contains("tokens") || !sp["tokens"].is_array() ||
        sp["ids"].size() != sp["tokens"].size())
      return fail("post-processor TemplateProcessing: bad special token");
    for (const auto& id : sp["ids"]) {
      if (!id.is_number_unsigned()) return fail("post-processor TemplateProcessing: bad special token id");
      p.ids.push_back(id.get<std::uint32_t>());
    }
    for (const auto& t : sp["tokens"]) {
      if (!t.is_string()) return fail("post-processor TemplateProcessing: bad special token");
      p.tokens.push_back(t.get<std::string>());
    }
    items.push_back({false, std::move(p)});
  }
  return items;
}

}  // namespace

Res<std::unique_ptr<PostProcessor>> make_post_processor(const Json& j, int depth) {
  const std::string type = type_of(j);
  if (type == "TemplateProcessing") {
    auto items = read_template(j);
    if (!items) return std::unexpected(items.error());
    return std::make_unique<TemplateProcessor>(std::move(*items));
  }
  if (type == "BertProcessing" || type == "RobertaProcessing") {
    auto cls = token_pair(j, "cls", type);
    auto sep = token_pair(j, "sep", type);
    if (!cls) return std::unexpected(cls.error());
    if (!sep) return std::unexpected(sep.error());
    bool roberta = type == "RobertaProcessing";
    auto trim = get_bool(j, "trim_offsets", true);
    auto add = get_bool(j, "add_prefix_space", true);
    if (!trim || !add) return fail("post-processor " + type + ": bad flags");
    // BertProcessing never trims, whatever trim_offsets says, yet a malformed flag still makes it
    // fail above.
    return std::make_unique<WrapProcessor>(std::move(*cls), std::move(*sep), roberta && *trim, *add);
  }
  if (type == "ByteLevel") {
    auto trim = get_bool(j, "trim_offsets", true);
    auto add = get_bool(j, "add_prefix_space", true);
    if (!trim || !add) return fail("post-processor ByteLevel: bad flags");
    return std::make_unique<ByteLevelProcessor>(*trim, *add);
  }
  if (type == "Sequence") {
    // Every nested Sequence passes depth + 1, so the recursion is bounded by this limit and not by
    // how deep the JSON goes.
    if (depth >= kMaxSequenceDepth) return fail("post-processor Sequence nested too deeply");
    if (!j.contains("processors") || !j["processors"].is_array())
      return fail("post-processor Sequence without processors");
    std::vector<std::unique_ptr<PostProcessor>> parts;
    for (const auto& p : j["processors"]) {
      auto pp = make_post_processor(p, depth + 1);
      if (!pp) return std::unexpected(pp.error());
      parts.push_back(std::move(*pp));
    }
    return std::make_unique<SequenceProcessor>(std::move(parts));
  }
  return fail("unsupported post-processor: " + (type.empty() ? std::string("(no type)") : type));
}

}  // namespace quorvel::tokenizer::detail
