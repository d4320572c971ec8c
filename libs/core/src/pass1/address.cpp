#include "pass1/address.hpp"

#include "pass1/regex_scan.hpp"

#include <embedded/quorvel_core.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <array>
#include <optional>
#include <string>
#include <unordered_map>

namespace quorvel::core::pass1 {
namespace {

using text::Match;
using text::Regex;
using text::Subject;

const Regex& fr_street_re() {
  static const Regex& re = Regex::builtin(
      R"re((?i)\b(?:Rue|Avenue|Av\.?|Chaussée|Ch\.?|Boulevard|Bd|Bld|Place|Allée|Drève|Clos|Impasse|Square|Chemin|Route)[ \t]+(?:d['’]|de[ \t]+l['’]|des[ \t]+|du[ \t]+|de[ \t]+la[ \t]+|de[ \t]+)?[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+[A-Za-zÀ-ÿ'’\-]+){0,4},?[ \t]+\d{1,4}(?:[ \t]?[A-Za-z])?(?:[ \t]*(?:,|/)?[ \t]*(?:bte|boîte|app\.?|ét\.?)[ \t]*\d+[A-Za-z]?|[ \t]+\d{1,3})?\b)re",
      "valid FR_STREET_RE");
  return re;
}

const Regex& nl_street_re() {
  static const Regex& re = Regex::builtin(
      R"re((?i)\b[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:straat|laan|steenweg|plein|dreef|weg|lei|baan|kaai|markt|hof)[ \t]+\d{1,4}(?:[ \t]?[A-Za-z])?(?:[ \t]*(?:,|/)?[ \t]*(?:bus|app\.?|verd\.?)[ \t]*\d+[A-Za-z]?)?\b)re",
      "valid NL_STREET_RE");
  return re;
}

const Regex& na_street_re() {
  static const Regex& re = Regex::builtin(
      R"re(\b\d{1,5}[A-Za-z]?(?:-\d{1,5})?[ \t]+(?:(?:N|S|E|W|NE|NW|SE|SW|North|South|East|West)\.?[ \t]+)?(?:[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+|\d{1,3}(?:st|nd|rd|th))(?:[ \t]+(?:(?:of|the|de|la|du|et)[ \t]+)?(?:[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+|\d{1,3}(?:st|nd|rd|th))){0,3}[ \t]+(?:Street|St|Avenue|Ave|Boulevard|Blvd|Road|Rd|Drive|Dr|Lane|Ln|Court|Ct|Way|Parkway|Pkwy|Crescent|Cres|Terrace|Terr|Place|Pl|Circle|Cir|Trail|Trl|Highway|Hwy)\b\.?(?:[ \t]+(?:N|S|E|W|NE|NW|SE|SW)\b)?(?:[ \t]*,?[ \t]*(?:Apt\.?|Suite|Ste\.?|Unit|#)[ \t]*[A-Za-z0-9\-]+\b)?)re",
      "valid NA_STREET_RE");
  return re;
}

const Regex& ca_fr_street_re() {
  static const Regex& re = Regex::builtin(
      R"re(\b\d{1,5}[A-Za-z]?[ \t]+(?:Rue|Boul\.?|Boulevard|Avenue|Av\.?|Chemin|Ch\.?|Place|Côte|Rang|Route)[ \t]+(?:d['’]|de[ \t]+l['’]|des[ \t]+|du[ \t]+|de[ \t]+la[ \t]+|de[ \t]+)?[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+(?:de|du|des|la|le|l['’]|d['’]|et|Est|Ouest|Nord|Sud|[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+)){0,4}(?:[ \t]*,?[ \t]*(?:app\.?|bureau|suite|unité|#)[ \t]*[A-Za-z0-9\-]+)?\b)re",
      "valid CA_FR_STREET_RE");
  return re;
}

const Regex& us_city_state_zip_re() {
  static const Regex& re = Regex::builtin(
      R"re(\b[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’.\-]+(?:[ \t]+(?:(?:de|del|la|las|los|du|des|of)[ \t]+)?[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’.\-]+){0,3},[ \t]+(?:AL|AK|AZ|AR|CA|CO|CT|DE|FL|GA|HI|ID|IL|IN|IA|KS|KY|LA|ME|MD|MA|MI|MN|MS|MO|MT|NE|NV|NH|NJ|NM|NY|NC|ND|OH|OK|OR|PA|RI|SC|SD|TN|TX|UT|VT|VA|WA|WV|WI|WY|DC|PR)[ \t]+\d{5}(?:-\d{4})?\b)re",
      "valid US_CITY_STATE_ZIP_RE");
  return re;
}

const Regex& us_zip_labeled_re() {
  static const Regex& re = Regex::builtin(
      R"re((?i)\bZIP(?:\s*Code)?\s*[:#]?\s*(\d{5}(?:-\d{4})?)\b)re", "valid US_ZIP_LABELED_RE");
  return re;
}

const Regex& ca_city_prov_postal_re() {
  static const Regex& re = Regex::builtin(
      R"re(\b[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’.\-]+(?:[ \t]+(?:(?:de|du|des|la|le|sur|en|au)[ \t]+)?[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’.\-]+){0,3},[ \t]+(?:ON|QC|BC|AB|MB|SK|NS|NB|NL|PE|NT|NU|YT)[ \t]+[ABCEGHJ-NPRSTVXY]\d[ABCEGHJ-NPRSTV-Z][ -]?\d[ABCEGHJ-NPRSTV-Z]\d\b)re",
      "valid CA_CITY_PROV_POSTAL_RE");
  return re;
}

const Regex& ca_postal_re() {
  static const Regex& re = Regex::builtin(
      R"re(\b[ABCEGHJ-NPRSTVXY]\d[ABCEGHJ-NPRSTV-Z][ -]?\d[ABCEGHJ-NPRSTV-Z]\d\b)re", "valid CA_POSTAL_RE");
  return re;
}

const Regex& postal_commune_re() {
  static const Regex& re = Regex::builtin(
      R"re(\b(?:B-)?([1-9]\d{3})[ \t]+([A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[- ][A-ZÀ-Ÿa-zà-ÿ'’]+){0,3})\b)re",
      "valid POSTAL_COMMUNE_RE");
  return re;
}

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
  };
  const std::array<Scan, 8> scans{{
      {fr_street_re(), 0},
      {nl_street_re(), 0},
      {na_street_re(), 0},
      {ca_fr_street_re(), 0},
      {us_city_state_zip_re(), 0},
      {us_zip_labeled_re(), 1},  // the code only, without its label
      {ca_city_prov_postal_re(), 0},
      {ca_postal_re(), 0},
  }};
  for (const Scan& scan : scans) {
    auto matches = scan_all(scan.re, subject, kDetector);
    if (!matches) return std::unexpected(matches.error());
    for (const Match& m : *matches) {
      const text::ByteRange span = *m.group(scan.group);
      out.push_back(rule_candidate(EntityKind::Address, RiskTier::Direct, span.start, span.end));
    }
  }

  auto matches = scan_all(postal_commune_re(), subject, kDetector);
  if (!matches) return std::unexpected(matches.error());
  for (const Match& m : *matches) {
    if (auto c = municipality(text, m)) out.push_back(std::move(*c));
  }
  return out;
}

}  // namespace quorvel::core::pass1
