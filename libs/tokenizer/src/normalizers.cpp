// The "normalizer" section: Sequence, Precompiled, NFC/NFD/NFKC/NFKD,
// Lowercase, Strip, StripAccents, Replace, Prepend, BertNormalizer.
#include "components.hpp"
#include "precompiled.hpp"

#include <quorvel/base/panic.hpp>
#include <quorvel/text/unicode.hpp>

#include <nlohmann/json.hpp>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uniset.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel::tokenizer::detail {

namespace {

// The models' tokenizers normalise with Unicode 9.0 data: chars assigned
// later have no decomposition and combining class 0 there (they pass
// unchanged and block reordering), so the forms are filtered to 9.0.
// Decompositions and classes of assigned chars never change, so the filter
// gives exactly the 9.0 forms.
const icu::Normalizer2* unicode9(const icu::Normalizer2& form) {
  static const icu::UnicodeSet* const assigned = [] {
    UErrorCode st = U_ZERO_ERROR;
    auto* set = new icu::UnicodeSet(icu::UnicodeString(u"[:age=9.0:]"), st);
    if (U_FAILURE(st)) panic("Unicode 9.0 set must build");
    set->freeze();
    return set;
  }();
  // One filtered form per ICU form, built once (ICU's forms are singletons).
  static std::mutex lock;
  static std::vector<std::pair<const icu::Normalizer2*, std::unique_ptr<icu::FilteredNormalizer2>>> made;
  std::lock_guard guard(lock);
  for (const auto& [base, filtered] : made)
    if (base == &form) return filtered.get();
  made.emplace_back(&form, std::make_unique<icu::FilteredNormalizer2>(form, *assigned));
  return made.back().second.get();
}

class SequenceNormalizer final : public Normalizer {
 public:
  explicit SequenceNormalizer(std::vector<std::unique_ptr<Normalizer>> parts)
      : parts_(std::move(parts)) {}
  Status normalize(NormalizedString& s) const override {
    for (const auto& p : parts_) {
      if (auto r = p->normalize(s); !r) return r;
      if (!s.fits_growth_limit()) return fail(std::string(kGrowthError));
    }
    return {};
  }

 private:
  std::vector<std::unique_ptr<Normalizer>> parts_;
};

// Normalises the text one char at a time so that every output char keeps
// the change it owes to its source: each source char is decomposed (its
// first char replaces it, the others are inserted), marks are put in
// canonical order carrying their changes, and, for the composed forms, a
// mark composed into its starter hands its share of the source over to the
// starter. A removal thus lands on the starter it was composed into, not on
// the end of a long run of marks.
class UnicodeFormNormalizer final : public Normalizer {
 public:
  UnicodeFormNormalizer(const icu::Normalizer2* form, bool composes) : form_(form), composes_(composes) {}
  Status normalize(NormalizedString& s) const override {
    UErrorCode st = U_ZERO_ERROR;
    icu::UnicodeString whole = icu::UnicodeString::fromUTF8(s.get());
    if (form_->isNormalized(whole, st) && U_SUCCESS(st)) return {};
    std::vector<CharChange> dest;
    dest.reserve(s.get().size());
    icu::UnicodeString decomposition;
    for (char32_t c : chars_of(s.get())) {
      if (!form_->getDecomposition(static_cast<UChar32>(c), decomposition)) {
        dest.push_back({c, 0});
        continue;
      }
      bool first = true;
      for (int32_t k = 0; k < decomposition.length();) {
        UChar32 d = decomposition.char32At(k);
        dest.push_back({static_cast<char32_t>(d), first ? 0L : 1L});
        first = false;
        k += U16_LENGTH(d);
      }
    }
    reorder_marks(dest);
    if (composes_) compose(dest);
    s.transform(dest, 0);
    return {};
  }

 private:
  std::uint8_t ccc(char32_t c) const { return form_->getCombiningClass(static_cast<UChar32>(c)); }

  // Stable sort of every run of non-starters by combining class.
  void reorder_marks(std::vector<CharChange>& v) const {
    for (std::size_t i = 0; i < v.size();) {
      if (ccc(v[i].c) == 0) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < v.size() && ccc(v[j].c) != 0) ++j;
      std::stable_sort(v.begin() + static_cast<std::ptrdiff_t>(i), v.begin() + static_cast<std::ptrdiff_t>(j),
                       [&](const CharChange& a, const CharChange& b) { return ccc(a.c) < ccc(b.c); });
      i = j;
    }
  }

  // Canonical composition. A char with change k stands for 1 - k source
  // chars; composed into its starter, its share moves to the starter.
  void compose(std::vector<CharChange>& v) const {
    std::vector<CharChange> out;
    out.reserve(v.size());
    std::optional<std::size_t> starter;
    int last_class = 0;
    for (const auto& cc : v) {
      const int cls = ccc(cc.c);
      if (starter) {
        const bool adjacent = *starter + 1 == out.size();
        const bool blocked = !adjacent && (last_class == 0 || last_class >= cls);
        if (!blocked) {
          UChar32 composite = form_->composePair(static_cast<UChar32>(out[*starter].c), static_cast<UChar32>(cc.c));
          if (composite >= 0) {
            out[*starter].c = static_cast<char32_t>(composite);
            out[*starter].change += cc.change - 1;
            continue;
          }
        }
      }
      if (cls == 0) starter = out.size();
      out.push_back(cc);
      last_class = cls;
    }
    v = std::move(out);
  }

  const icu::Normalizer2* form_;
  bool composes_;
};

class LowercaseNormalizer final : public Normalizer {
 public:
  Status normalize(NormalizedString& s) const override {
    s.lowercase();
    return {};
  }
};

class StripNormalizer final : public Normalizer {
 public:
  StripNormalizer(bool left, bool right) : left_(left), right_(right) {}
  Status normalize(NormalizedString& s) const override {
    s.strip(left_, right_);
    return {};
  }

 private:
  bool left_, right_;
};

void strip_marks(NormalizedString& s) {
  s.filter([](char32_t c) { return !text::is_mark(c); });
}

class StripAccentsNormalizer final : public Normalizer {
 public:
  Status normalize(NormalizedString& s) const override {
    strip_marks(s);
    return {};
  }
};

class ReplaceNormalizer final : public Normalizer {
 public:
  ReplaceNormalizer(Pattern pattern, std::string content)
      : pattern_(std::move(pattern)), content_(std::move(content)) {}
  Status normalize(NormalizedString& s) const override {
    auto m = pattern_.find_matches(s.get());
    if (!m) return std::unexpected(m.error());
    if (!s.replace(*m, content_)) return fail(std::string(kGrowthError));
    return {};
  }

 private:
  Pattern pattern_;
  std::string content_;
};

class PrependNormalizer final : public Normalizer {
 public:
  explicit PrependNormalizer(std::string prefix) : prefix_(std::move(prefix)) {}
  Status normalize(NormalizedString& s) const override {
    if (!s.empty()) s.prepend(prefix_);
    return {};
  }

 private:
  std::string prefix_;
};

bool is_chinese_char(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x20000 && c <= 0x2A6DF) || (c >= 0x2A700 && c <= 0x2B73F) ||
         (c >= 0x2B740 && c <= 0x2B81F) || (c >= 0x2B920 && c <= 0x2CEAF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

bool bert_is_whitespace(char32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || text::is_white_space(c);
}

// Tab, LF and CR count as whitespace; every other char of General_Category
// Cc, Cf, Cs or Co as control. Unassigned code points and noncharacters
// (Cn) stay: the BERT models were trained with them kept.
bool bert_is_control(char32_t c) {
  if (c == '\t' || c == '\n' || c == '\r') return false;
  auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK | U_GC_CO_MASK)) != 0;
}

class BertNormalizer final : public Normalizer {
 public:
  BertNormalizer(bool clean_text, bool chinese, bool strip_accents, bool lowercase)
      : clean_text_(clean_text), chinese_(chinese), strip_accents_(strip_accents),
        lowercase_(lowercase) {}
  Status normalize(NormalizedString& s) const override {
    if (clean_text_) {
      s.filter([](char32_t c) { return !(c == 0 || c == 0xFFFD || bert_is_control(c)); });
      s.map([](char32_t c) { return bert_is_whitespace(c) ? U' ' : c; });
    }
    if (chinese_) {
      std::vector<CharChange> dest;
      bool any = false;
      for (char32_t c : chars_of(s.get())) {
        if (is_chinese_char(c)) {
          dest.push_back({U' ', 0});
          dest.push_back({c, 1});
          dest.push_back({U' ', 1});
          any = true;
        } else {
          dest.push_back({c, 0});
        }
      }
      if (any) s.transform(dest, 0);
    }
    if (strip_accents_) {
      UErrorCode st = U_ZERO_ERROR;
      const icu::Normalizer2* base = icu::Normalizer2::getNFDInstance(st);
      if (U_FAILURE(st) || !base) return fail("unicode normalization data missing");
      UnicodeFormNormalizer nfd(unicode9(*base), false);
      if (auto r = nfd.normalize(s); !r) return r;
      // Only nonspacing marks (Mn): BERT keeps spacing and enclosing ones,
      // unlike the StripAccents normalizer.
      s.filter([](char32_t c) { return u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK; });
    }
    if (lowercase_) s.lowercase();
    return {};
  }

 private:
  bool clean_text_, chinese_, strip_accents_, lowercase_;
};

Res<const icu::Normalizer2*> icu_form(const std::string& type) {
  UErrorCode st = U_ZERO_ERROR;
  const icu::Normalizer2* n = nullptr;
  if (type == "NFC") n = icu::Normalizer2::getNFCInstance(st);
  else if (type == "NFD") n = icu::Normalizer2::getNFDInstance(st);
  else if (type == "NFKC") n = icu::Normalizer2::getNFKCInstance(st);
  else n = icu::Normalizer2::getNFKDInstance(st);
  if (U_FAILURE(st) || !n) return fail("unicode normalization data missing");
  return unicode9(*n);
}

}  // namespace

Res<Pattern> read_pattern(const Json& j, std::string_view what) {
  if (!j.is_object()) return fail(std::string(what) + ": pattern missing");
  if (j.contains("String") && j["String"].is_string()) {
    auto s = j["String"].get<std::string>();
    if (s.empty()) return fail(std::string(what) + ": empty pattern");
    return Pattern::literal(s);
  }
  if (j.contains("Regex") && j["Regex"].is_string()) return Pattern::regex(j["Regex"].get<std::string>());
  return fail(std::string(what) + ": pattern missing");
}

Res<std::unique_ptr<Normalizer>> make_normalizer(const Json& j, int depth) {
  const std::string type = type_of(j);
  if (type == "Sequence") {
    if (depth >= kMaxSequenceDepth) return fail("normalizer Sequence nested too deeply");
    if (!j.contains("normalizers") || !j["normalizers"].is_array())
      return fail("normalizer Sequence without normalizers");
    std::vector<std::unique_ptr<Normalizer>> parts;
    for (const auto& p : j["normalizers"]) {
      auto n = make_normalizer(p, depth + 1);
      if (!n) return std::unexpected(n.error());
      parts.push_back(std::move(*n));
    }
    return std::make_unique<SequenceNormalizer>(std::move(parts));
  }
  if (type == "Precompiled") {
    if (!j.contains("precompiled_charsmap") || !j["precompiled_charsmap"].is_string())
      return fail("normalizer Precompiled without precompiled_charsmap");
    auto bytes = decode_base64(j["precompiled_charsmap"].get<std::string>());
    if (!bytes) return fail("precompiled_charsmap is not base64");
    auto map = CharsMap::parse(*bytes);
    if (!map) return std::unexpected(map.error());
    return std::make_unique<PrecompiledNormalizer>(std::move(*map));
  }
  if (type == "NFC" || type == "NFD" || type == "NFKC" || type == "NFKD") {
    auto form = icu_form(type);
    if (!form) return std::unexpected(form.error());
    return std::make_unique<UnicodeFormNormalizer>(*form, type == "NFC" || type == "NFKC");
  }
  if (type == "Lowercase") return std::make_unique<LowercaseNormalizer>();
  if (type == "Strip") {
    auto l = get_bool(j, "strip_left", true);
    auto r = get_bool(j, "strip_right", true);
    if (!l || !r) return fail("normalizer Strip: bad flags");
    return std::make_unique<StripNormalizer>(*l, *r);
  }
  if (type == "StripAccents") return std::make_unique<StripAccentsNormalizer>();
  if (type == "Replace") {
    auto p = read_pattern(j.value("pattern", Json()), "normalizer Replace");
    if (!p) return std::unexpected(p.error());
    auto content = get_string(j, "content", "normalizer Replace");
    if (!content) return std::unexpected(content.error());
    return std::make_unique<ReplaceNormalizer>(std::move(*p), std::move(*content));
  }
  if (type == "Prepend") {
    auto prefix = get_string(j, "prepend", "normalizer Prepend");
    if (!prefix) return std::unexpected(prefix.error());
    return std::make_unique<PrependNormalizer>(std::move(*prefix));
  }
  if (type == "BertNormalizer") {
    auto clean = get_bool(j, "clean_text", true);
    auto chinese = get_bool(j, "handle_chinese_chars", true);
    auto lower = get_bool(j, "lowercase", true);
    if (!clean || !chinese || !lower) return fail("normalizer BertNormalizer: bad flags");
    // strip_accents: null means "as lowercase".
    auto strip = get_bool(j, "strip_accents", *lower);
    if (!strip) return fail("normalizer BertNormalizer: bad flags");
    return std::make_unique<BertNormalizer>(*clean, *chinese, *strip, *lower);
  }
  return fail("unsupported normalizer: " + (type.empty() ? std::string("(no type)") : type));
}

}  // namespace quorvel::tokenizer::detail
