#include "pass1/address.hpp"

#include "pass1/regex_scan.hpp"

#include <embedded/quorvel_core.hpp>
#include <quorvel/base/panic.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <array>
#include <span>
#include <optional>
#include <string>
#include <unordered_map>

namespace quorvel::core::pass1 {
namespace {

using text::Match;
using text::Regex;
using text::Subject;

constinit const text::LazyRegex fr_street_re{
    R"re((?i)\b(?:Rue|Avenue|Av\.?|Chaussée|Ch\.?|Boulevard|Bd|Bld|Place|Allée|Drève|Clos|Impasse|Square|Chemin|Route)[ \t]+(?:d['’]|de[ \t]+l['’]|des[ \t]+|du[ \t]+|de[ \t]+la[ \t]+|de[ \t]+)?[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+[A-Za-zÀ-ÿ'’\-]+){0,4},?[ \t]+\d{1,4}(?:[ \t]?[A-Za-z])?(?:[ \t]*(?:,|/)?[ \t]*(?:bte|boîte|app\.?|ét\.?)[ \t]*\d+[A-Za-z]?|[ \t]+\d{1,3})?\b)re"};

constinit const text::LazyRegex nl_street_re{
    R"re((?i)\b[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:straat|laan|steenweg|plein|dreef|weg|lei|baan|kaai|markt|hof)[ \t]+\d{1,4}(?:[ \t]?[A-Za-z])?(?:[ \t]*(?:,|/)?[ \t]*(?:bus|app\.?|verd\.?)[ \t]*\d+[A-Za-z]?)?\b)re"};

constinit const text::LazyRegex na_street_re{
    R"re(\b\d{1,5}[A-Za-z]?(?:-\d{1,5})?[ \t]+(?:(?:N|S|E|W|NE|NW|SE|SW|North|South|East|West)\.?[ \t]+)?(?:[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+|\d{1,3}(?:st|nd|rd|th))(?:[ \t]+(?:(?:of|the|de|la|du|et)[ \t]+)?(?:[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+|\d{1,3}(?:st|nd|rd|th))){0,3}[ \t]+(?:Street|St|Avenue|Ave|Boulevard|Blvd|Road|Rd|Drive|Dr|Lane|Ln|Court|Ct|Way|Parkway|Pkwy|Crescent|Cres|Terrace|Terr|Place|Pl|Circle|Cir|Trail|Trl|Highway|Hwy)\b\.?(?:[ \t]+(?:N|S|E|W|NE|NW|SE|SW)\b)?(?:[ \t]*,?[ \t]*(?:Apt\.?|Suite|Ste\.?|Unit|#)[ \t]*[A-Za-z0-9\-]+\b)?)re"};

constinit const text::LazyRegex ca_fr_street_re{
    R"re(\b\d{1,5}[A-Za-z]?[ \t]+(?:Rue|Boul\.?|Boulevard|Avenue|Av\.?|Chemin|Ch\.?|Place|Côte|Rang|Route)[ \t]+(?:d['’]|de[ \t]+l['’]|des[ \t]+|du[ \t]+|de[ \t]+la[ \t]+|de[ \t]+)?[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+(?:de|du|des|la|le|l['’]|d['’]|et|Est|Ouest|Nord|Sud|[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+)){0,4}(?:[ \t]*,?[ \t]*(?:app\.?|bureau|suite|unité|#)[ \t]*[A-Za-z0-9\-]+)?\b)re"};

constinit const text::LazyRegex us_city_state_zip_re{
    R"re(\b[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’.\-]+(?:[ \t]+(?:(?:de|del|la|las|los|du|des|of)[ \t]+)?[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’.\-]+){0,3},[ \t]+(?:AL|AK|AZ|AR|CA|CO|CT|DE|FL|GA|HI|ID|IL|IN|IA|KS|KY|LA|ME|MD|MA|MI|MN|MS|MO|MT|NE|NV|NH|NJ|NM|NY|NC|ND|OH|OK|OR|PA|RI|SC|SD|TN|TX|UT|VT|VA|WA|WV|WI|WY|DC|PR)[ \t]+\d{5}(?:-\d{4})?\b)re"};

constinit const text::LazyRegex us_zip_labeled_re{R"re((?i)\bZIP(?:\s*Code)?\s*[:#]?\s*(\d{5}(?:-\d{4})?)\b)re"};

constinit const text::LazyRegex ca_city_prov_postal_re{
    R"re(\b[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’.\-]+(?:[ \t]+(?:(?:de|du|des|la|le|sur|en|au)[ \t]+)?[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’.\-]+){0,3},[ \t]+(?:ON|QC|BC|AB|MB|SK|NS|NB|NL|PE|NT|NU|YT)[ \t]+[ABCEGHJ-NPRSTVXY]\d[ABCEGHJ-NPRSTV-Z][ -]?\d[ABCEGHJ-NPRSTV-Z]\d\b)re"};

constinit const text::LazyRegex ca_postal_re{
    R"re(\b[ABCEGHJ-NPRSTVXY]\d[ABCEGHJ-NPRSTV-Z][ -]?\d[ABCEGHJ-NPRSTV-Z]\d\b)re"};

constinit const text::LazyRegex postal_commune_re{
    R"re(\b(?:B-)?([1-9]\d{3})[ \t]+([A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[- ][A-ZÀ-Ÿa-zà-ÿ'’]+){0,3})\b)re"};

// Postcode -> folded commune names in table order.
using PostalMap = std::unordered_map<std::string, std::vector<std::string>>;

std::string_view trim(std::string_view s) {
  constexpr std::string_view ws = " \t\r\n\v\f";
  const auto first = s.find_first_not_of(ws);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(ws);
  return s.substr(first, last - first + 1);
}

PostalMap parse_postal_table(std::string_view table) {
  PostalMap map;
  while (!table.empty()) {
    const auto nl = table.find('\n');
    const std::string_view raw = table.substr(0, nl);
    table = nl == std::string_view::npos ? std::string_view{} : table.substr(nl + 1);
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    map[std::string(trim(line.substr(0, tab)))].push_back(text::fold_ascii(trim(line.substr(tab + 1))));
  }
  return map;
}

const PostalMap& postal_map() {
  static const PostalMap map = parse_postal_table(data::postcodes_tsv);
  return map;
}

bool starts_with_word(std::string_view folded, std::string_view name) {
  return folded.size() > name.size() && folded.starts_with(name) && folded[name.size()] == ' ';
}

// Byte length of the first `chars` code points of `s` (all of it if shorter).
std::size_t prefix_bytes(std::string_view s, std::size_t chars) {
  std::size_t pos = 0;
  for (; chars > 0 && pos < s.size(); --chars) pos += text::decode_utf8(s, pos).size;
  return pos;
}

constexpr std::string_view kDetector = "address";

// ---- word-led patterns, scanned run by run ---------------------------------
//
// NL_STREET_RE and the two city-line patterns open with a word: a capital and
// a run of name characters ("Kerkstraat", "Springfield"). In a long run of
// letters joined by hyphens or apostrophes ("Ab-Ab-Ab-...") every joiner is
// followed by another word start, and a regex engine retries each of those
// starts, reading the run to its end each time: quadratic in the run. All
// starts in one run reach the same run end, after which the rest of the
// pattern does not depend on the start; so they match or fail together. The
// scan below decides once per run, exactly, whether the pattern can match
// there, and lets the engine match only from the run's first start. The
// matches are the engine's own, in the engine's order.

// Members of one bracket class of the dialect, taken from the engine itself
// so that case-insensitive classes include every case partner it accepts.
class CodePointSet {
 public:
  explicit CodePointSet(std::string_view class_pattern) : bmp_(0x10000, false) {
    std::string all;
    for (char32_t cp = 1; cp < 0x10000; ++cp) {
      if (cp < 0xD800 || cp > 0xDFFF) text::append_utf8(all, cp);
    }
    const Subject subject(all);
    auto matches = Regex::builtin(class_pattern, "valid address name class").find_all(subject);
    if (!matches) panic("address name class must scan the code points");
    for (const Match& m : *matches) bmp_[text::decode_utf8(all, m.start()).cp] = true;
  }
  // No astral code point belongs to these classes or to their case partners.
  [[nodiscard]] bool contains(char32_t cp) const noexcept { return cp < 0x10000 && bmp_[cp]; }

 private:
  std::vector<bool> bmp_;
};

const CodePointSet& capital_cs() {
  static const CodePointSet set("[A-ZÀ-Ÿ]");
  return set;
}
const CodePointSet& city_name_chars() {
  static const CodePointSet set(R"re([A-Za-zÀ-ÿ'’.\-])re");
  return set;
}
const CodePointSet& capital_ci() {
  static const CodePointSet set("(?i)[A-ZÀ-Ÿ]");
  return set;
}
const CodePointSet& street_name_chars_ci() {
  static const CodePointSet set(R"re((?i)[A-Za-zÀ-ÿ'’\-])re");
  return set;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The dialect's \w beyond ASCII, as the engine itself decides it for every
// code point. The property lookups of text::is_word_char may come from a
// newer Unicode version than the engine's tables: a letter of a recently
// encoded script (U+0CF3, U+11F04) would then hide the word start after it
// from the scan while the engine sees a boundary there.
class EngineWordChars {
 public:
  EngineWordChars() : set_(0x110000, false) {
    std::string all;
    for (char32_t cp = 0x80; cp < 0x110000; ++cp) {
      if (cp < 0xD800 || cp > 0xDFFF) text::append_utf8(all, cp);
    }
    const Subject subject(all);
    auto runs = Regex::builtin(R"re([\w]+)re", "valid word run").find_all(subject);
    if (!runs) panic("word characters must scan the code points");
    // The text holds the code points in order, so a run is a range of them.
    for (const Match& m : *runs) {
      const char32_t last = text::decode_utf8_before(all, m.end()).cp;
      for (char32_t cp = text::decode_utf8(all, m.start()).cp; cp <= last; ++cp) set_[cp] = true;
    }
  }
  [[nodiscard]] bool contains(char32_t cp) const noexcept { return cp < set_.size() && set_[cp]; }

 private:
  std::vector<bool> set_;
};

// The dialect's \w; ASCII answered without a lookup.
bool is_word_char_fast(char32_t cp) {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_';
  }
  static const EngineWordChars engine_word_chars;
  return engine_word_chars.contains(cp);
}

// The leftmost match of `re` at or after a position, kept while later
// questions stay before it: each probe then reads the text once overall.
class NextMatch {
 public:
  explicit NextMatch(const Regex& re) : re_(re) {}

  std::expected<bool, Pass1Error> starts_at(const Subject& subject, std::size_t pos) {
    if (!searched_ || pos < from_ || (next_ && pos > next_->start())) {
      auto found = re_.find_at(subject, pos);
      if (!found) return std::unexpected(Pass1Error{std::string(kDetector), std::move(found.error())});
      next_ = std::move(*found);
      from_ = pos;
      searched_ = true;
    }
    return next_ && next_->start() == pos;
  }

 private:
  const Regex& re_;
  bool searched_ = false;
  std::size_t from_ = 0;
  std::optional<Match> next_;
};

// NL_STREET_RE after the street name and its blanks.
constinit const text::LazyRegex nl_house_number_re{
    R"re((?i)\d{1,4}(?:[ \t]?[A-Za-z])?(?:[ \t]*(?:,|/)?[ \t]*(?:bus|app\.?|verd\.?)[ \t]*\d+[A-Za-z]?)?\b)re"};
constinit const text::LazyRegex us_state_zip_re{
    R"re(,[ \t]+(?:AL|AK|AZ|AR|CA|CO|CT|DE|FL|GA|HI|ID|IL|IN|IA|KS|KY|LA|ME|MD|MA|MI|MN|MS|MO|MT|NE|NV|NH|NJ|NM|NY|NC|ND|OH|OK|OR|PA|RI|SC|SD|TN|TX|UT|VT|VA|WA|WV|WI|WY|DC|PR)[ \t]+\d{5}(?:-\d{4})?\b)re"};
constinit const text::LazyRegex ca_province_postal_re{
    R"re(,[ \t]+(?:ON|QC|BC|AB|MB|SK|NS|NB|NL|PE|NT|NU|YT)[ \t]+[ABCEGHJ-NPRSTVXY]\d[ABCEGHJ-NPRSTV-Z][ -]?\d[ABCEGHJ-NPRSTV-Z]\d\b)re"};

constexpr std::array<std::string_view, 11> kDutchStreetWords{
    "straat", "laan", "steenweg", "plein", "dreef", "weg", "lei", "baan", "kaai", "markt", "hof"};
constexpr std::array<std::string_view, 8> kUsCityParticles{"de", "del", "la", "las", "los", "du", "des", "of"};
constexpr std::array<std::string_view, 8> kCaCityParticles{"de", "du", "des", "la", "le", "sur", "en", "au"};

// Whether a non-ASCII character may match an ASCII letter case-insensitively
// (the Kelvin sign matches k, the long s matches s). Errs towards yes.
bool may_fold_to(char32_t cp, char letter) {
  const auto l = static_cast<char32_t>(letter);
  return text::simple_lower(cp) == l || text::simple_lower(text::simple_upper(cp)) == l;
}

// Whether a Dutch street word (any case) can end at `end` with at least one
// name character between `name_start` and it.
bool may_end_with_street_word(std::string_view text, std::size_t name_start, std::size_t end) {
  for (std::string_view word : kDutchStreetWords) {
    std::size_t pos = end;
    bool fits = true;
    for (std::size_t i = word.size(); i-- > 0 && fits;) {
      if (pos <= name_start) {
        fits = false;
        break;
      }
      const auto d = text::decode_utf8_before(text, pos);
      pos -= d.size;
      fits = d.cp < 0x80 ? (static_cast<char>(d.cp) | 0x20) == word[i] : may_fold_to(d.cp, word[i]);
    }
    if (fits && pos > name_start) return true;
  }
  return false;
}

std::size_t name_run_end(std::string_view text, std::size_t pos, const CodePointSet& name_chars) {
  while (pos < text.size()) {
    const auto d = text::decode_utf8(text, pos);
    if (!name_chars.contains(d.cp)) break;
    pos += d.size;
  }
  return pos;
}

struct WordLedProbes {
  NextMatch house_number{*nl_house_number_re};
  NextMatch state_zip{*us_state_zip_re};
  NextMatch province_postal{*ca_province_postal_re};
};

// NL_STREET_RE from a word whose name run ends at `run_end`.
std::expected<bool, Pass1Error> nl_street_can_match(const Subject& subject, std::size_t name_start,
                                                     std::size_t run_end, WordLedProbes& probes) {
  const std::string_view text = subject.text();
  if (run_end >= text.size() || !is_blank(text[run_end])) return false;
  if (!may_end_with_street_word(text, name_start, run_end)) return false;
  std::size_t pos = run_end;
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  return probes.house_number.starts_at(subject, pos);
}

// The city-line patterns from a word whose name run ends at `run_end`: up to
// three more words (each may follow a particle), then the comma, the state
// or province and the code.
std::expected<bool, Pass1Error> city_line_can_match(const Subject& subject, std::size_t run_end,
                                                     std::span<const std::string_view> particles,
                                                     NextMatch& tail) {
  const std::string_view text = subject.text();
  std::size_t pos = run_end;
  for (int words = 0;; ++words) {
    if (pos >= text.size()) return false;
    if (text[pos] == ',') return tail.starts_at(subject, pos);
    if (words == 3 || !is_blank(text[pos])) return false;
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    for (std::string_view particle : particles) {
      if (text.substr(pos).starts_with(particle) && pos + particle.size() < text.size() &&
          is_blank(text[pos + particle.size()])) {
        pos += particle.size();
        while (pos < text.size() && is_blank(text[pos])) ++pos;
        break;
      }
    }
    if (pos >= text.size()) return false;
    const auto first = text::decode_utf8(text, pos);
    if (!capital_cs().contains(first.cp)) return false;
    const std::size_t end = name_run_end(text, pos + first.size, city_name_chars());
    if (end == pos + first.size) return false;
    pos = end;
  }
}

}  // namespace

const Regex& word_led_regex(WordLedPattern pattern) {
  switch (pattern) {
    case WordLedPattern::NlStreet: return *nl_street_re;
    case WordLedPattern::UsCityStateZip: return *us_city_state_zip_re;
    case WordLedPattern::CaCityProvPostal: return *ca_city_prov_postal_re;
  }
  panic("unknown word-led address pattern");
}

std::expected<std::vector<Match>, Pass1Error> scan_word_led(WordLedPattern pattern, const Subject& subject) {
  const bool street = pattern == WordLedPattern::NlStreet;
  const CodePointSet& capital = street ? capital_ci() : capital_cs();
  const CodePointSet& name_chars = street ? street_name_chars_ci() : city_name_chars();
  const Regex& whole = word_led_regex(pattern);
  const std::string_view text = subject.text();
  WordLedProbes probes;

  std::vector<Match> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The next word start: a boundary, a capital, then a name character.
    bool prev_word = pos > 0 && is_word_char_fast(text::decode_utf8_before(text, pos).cp);
    std::size_t start = text.size(), name_start = 0;
    for (std::size_t q = pos; q < text.size();) {
      const auto d = text::decode_utf8(text, q);
      const bool word = is_word_char_fast(d.cp);
      if (word != prev_word && capital.contains(d.cp) && q + d.size < text.size() &&
          name_chars.contains(text::decode_utf8(text, q + d.size).cp)) {
        start = q;
        name_start = q + d.size;
        break;
      }
      prev_word = word;
      q += d.size;
    }
    if (start == text.size()) break;

    const std::size_t run_end = name_run_end(text, name_start, name_chars);
    std::expected<bool, Pass1Error> can_match =
        street ? nl_street_can_match(subject, name_start, run_end, probes)
        : pattern == WordLedPattern::UsCityStateZip
            ? city_line_can_match(subject, run_end, kUsCityParticles, probes.state_zip)
            : city_line_can_match(subject, run_end, kCaCityParticles, probes.province_postal);
    if (!can_match) return std::unexpected(std::move(can_match.error()));
    if (!*can_match) {
      pos = run_end;  // every later start in this run fails the same way
      continue;
    }
    auto found = whole.find_at(subject, start);
    if (!found) return std::unexpected(Pass1Error{std::string(kDetector), std::move(found.error())});
    if (!*found) break;
    pos = std::max((*found)->end(), (*found)->start() + 1);
    out.push_back(std::move(**found));
  }
  return out;
}

namespace {



// The municipality span of one postcode-and-commune match, if the commune
// belongs to the postcode.
std::optional<RawCandidate> municipality(std::string_view text, const Match& m) {
  const auto it = postal_map().find(std::string(m.str(text, 1)));
  if (it == postal_map().end()) return std::nullopt;
  const std::vector<std::string>& names = it->second;

  const text::ByteRange commune = *m.group(2);
  const std::string folded = text::fold_ascii(text.substr(commune.start, commune.size()));
  bool belongs = false;
  for (const std::string& name : names) {
    if (folded == name || starts_with_word(folded, name)) {
      belongs = true;
      break;
    }
  }
  if (!belongs) return std::nullopt;

  // Words after the commune name ("1000 Brussel Centrum") stay outside.
  std::size_t end = m.end();
  for (const std::string& name : names) {
    if (starts_with_word(folded, name)) {
      end = commune.start + prefix_bytes(text.substr(commune.start, commune.size()), text::char_count(name));
      break;
    }
  }
  return rule_candidate(EntityKind::Municipality, RiskTier::Indirect, m.start(), end);
}

}  // namespace

Candidates detect_addresses(std::string_view text) {
  const Subject subject(text);
  std::vector<RawCandidate> out;

  struct Scan {
    const Regex& re;
    std::size_t group;  // the span: 0 for the whole match
    std::optional<WordLedPattern> word_led = std::nullopt;
  };
  const std::array<Scan, 8> scans{{
      {*fr_street_re, 0},
      {*nl_street_re, 0, WordLedPattern::NlStreet},
      {*na_street_re, 0},
      {*ca_fr_street_re, 0},
      {*us_city_state_zip_re, 0, WordLedPattern::UsCityStateZip},
      {*us_zip_labeled_re, 1},  // the code only, without its label
      {*ca_city_prov_postal_re, 0, WordLedPattern::CaCityProvPostal},
      {*ca_postal_re, 0},
  }};
  for (const Scan& scan : scans) {
    auto matches = scan.word_led ? scan_word_led(*scan.word_led, subject) : scan_all(scan.re, subject, kDetector);
    if (!matches) return std::unexpected(matches.error());
    for (const Match& m : *matches) {
      const text::ByteRange span = *m.group(scan.group);
      out.push_back(rule_candidate(EntityKind::Address, RiskTier::Direct, span.start, span.end));
    }
  }

  auto matches = scan_all(*postal_commune_re, subject, kDetector);
  if (!matches) return std::unexpected(matches.error());
  for (const Match& m : *matches) {
    if (auto c = municipality(text, m)) out.push_back(std::move(*c));
  }
  return out;
}

}  // namespace quorvel::core::pass1
