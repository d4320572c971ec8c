/*
 * Finds personal data on lines written in capitals by running the engine on a recased copy of
 * them. `detect_with_allcaps_shadow` cuts the text into segments, keeps the mostly uppercase ones
 * that are neither medical headers nor page lines, and writes each distinct one once, as a line of
 * a shadow text. A `LineMapping` per shadow line ties its bytes to those of the segment and to the
 * places where that segment stands. Findings in the shadow go back through these maps, so the
 * candidates returned carry offsets into the caller's text.
 */
#include <quorvel/core/pass2/shadow.hpp>

#include <quorvel/text/split.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvel::core::pass2::shadow {
namespace {

// Entries are in capitals without accents because the key looked up is folded to ASCII and
// upper-cased. Only a line whose whole trimmed text equals an entry is left out: "BILAN RENAL" is,
// "BILAN RENAL DUPONT" is not.
const std::unordered_set<std::string_view>& medical_uppercase_headers() {
  static const std::unordered_set<std::string_view> headers = {
      // French laboratory sections
      "HEMATOLOGIE", "BIOCHIMIE", "BIOCHIMIE HEMATOLOGIQUE", "IONOGRAMME", "INFLAMMATION", "METABOLISME GLUCIDIQUE",
      "METABOLISME OSSEUX", "FONCTION RENALE", "FONCTION HEPATIQUE", "FONCTION MUSCULAIRE", "FONCTION THYROIDIENNE",
      "BILAN LIPIDIQUE", "BILAN MARTIAL", "BILAN HEPATIQUE", "BILAN RENAL", "PROTEINES",
      "ELECTROPHORESE DES PROTEINES", "MARQUEURS TUMORAUX", "HORMONOLOGIE", "HORMONOLOGIE ET BIOLOGIE THYROIDIENNES",
      "HORMONOLOGIE SURRENALIENNE", "COAGULATION", "HEMOSTASE", "IMMUNOLOGIE", "SEROLOGIE", "MICROBIOLOGIE",
      "BACTERIOLOGIE", "URINES",
      // French report words
      "INFORMATIONS GENERALES", "ANALYSES", "RESULTATS", "VALEURS DE REFERENCE", "COMPLET", "PARTIEL", "NORMAL",
      "POSITIF", "NEGATIF", "CONCLUSION", "CONCLUSIONS", "DIAGNOSTIC", "TRAITEMENT", "ANTECEDENTS",
      // Dutch sections and words
      "NIERFUNCTIE", "LEVERFUNCTIE", "SCHILDKLIER", "LIPIDENPROFIEL", "STOLLING", "ONTSTEKING", "TUMORMERKERS",
      "EIWITTEN", "HORMONEN", "VOLLEDIG", "NORMAAL", "POSITIEF", "NEGATIEF", "BESLUIT",
      // laboratory abbreviations
      "MCV", "MCH", "MCHC", "TIBC", "CRP", "TSH", "PSA", "PTH", "GOT", "GPT", "LDH", "CKD-EPI"};
  return headers;
}

// `text` is a view into the caller's text and `position` the byte offset at which it begins there.
struct Segment {
  std::uint64_t position;
  std::string_view text;
};

// Lines cut at "\n", trailing "\r"s dropped, then cut at every form feed.
std::vector<Segment> segments_of(std::string_view text) {
  std::vector<Segment> out;
  std::size_t line_start = 0;
  while (line_start <= text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    const bool last = line_end == std::string_view::npos;
    if (last) line_end = text.size();
    std::string_view line = text.substr(line_start, line_end - line_start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t piece_start = 0;
    while (true) {
      const std::size_t ff = line.find('\f', piece_start);
      const std::size_t piece_end = ff == std::string_view::npos ? line.size() : ff;
      // Empty pieces are kept here and fall to the letter count of the filter later. "A\r\nB\fC"
      // gives A at 0, B at 3 and C at 5.
      out.push_back({line_start + piece_start, line.substr(piece_start, piece_end - piece_start)});
      if (ff == std::string_view::npos) break;
      piece_start = ff + 1;
    }
    if (last) break;
    line_start = line_end + 1;
  }
  return out;
}

// One line of the shadow text, at bytes [shadow_start, shadow_end). For byte k of that line,
// start_map[k] and end_map[k] bound the source character within the segment; input_positions lists
// the offsets at which the same segment occurs.
struct LineMapping {
  std::vector<std::uint64_t> input_positions;
  std::vector<std::uint64_t> start_map;
  std::vector<std::uint64_t> end_map;
  std::uint64_t shadow_start = 0;
  std::uint64_t shadow_end = 0;
};

bool is_alphanumeric(char32_t cp) { return text::is_alphabetic(cp) || text::is_numeric(cp); }

// Word starts in capitals, the rest in small letters; every byte written
// remembers the character of the segment it came from.
void recase_into(std::string_view segment, std::string& shadow, LineMapping& mapping) {
  bool word_start = true;
  for (std::size_t i = 0; i < segment.size();) {
    const auto d = text::decode_utf8(segment, i);
    const std::string_view ch = segment.substr(i, d.size);
    std::string written;
    if (is_alphanumeric(d.cp)) {
      written = word_start ? text::to_upper(ch) : text::to_lower(ch);
      word_start = false;
    } else {
      written.assign(ch);
      word_start = true;
    }
    shadow += written;
    // A change of case may change a character's length in UTF-8, so the maps grow per byte
    // written, not per byte read. Both bytes of an "é" written for an "É" at 3 get start 3 and end
    // 5.
    for (std::size_t b = 0; b < written.size(); ++b) {
      mapping.start_map.push_back(i);
      mapping.end_map.push_back(i + d.size);
    }
    i += d.size;
  }
  mapping.start_map.push_back(segment.size());
}

}  // namespace

bool is_predominantly_uppercase_non_medical(std::string_view segment) {
  const std::string_view trimmed = text::trim_white_space(segment);
  if (trimmed.empty()) return false;
  std::uint32_t letters = 0;
  std::uint32_t upper = 0;
  for (std::size_t i = 0; i < trimmed.size();) {
    const auto d = text::decode_utf8(trimmed, i);
    if (text::is_alphabetic(d.cp)) {
      ++letters;
      if (text::is_uppercase(d.cp)) ++upper;
    }
    i += d.size;
  }
  if (letters < 4) return false;
  // The share must exceed 0.8: 5 capitals out of 6 letters pass, 4 out of 5 do not. The minimum of
  // four letters above also keeps the divisor from being zero.
  if (!(static_cast<float>(upper) / static_cast<float>(letters) > 0.8f)) return false;
  const std::string key = text::to_upper(text::fold_ascii(trimmed));
  if (medical_uppercase_headers().contains(key)) return false;
  const std::string_view k = key;
  if (k.size() >= 5 && k.starts_with("PAGE ")) return false;
  if (k.size() >= 7 && k.starts_with("PAGINA ")) return false;
  return true;
}

NeuralCandidates detect_with_allcaps_shadow(const NeuralPiiEngine& engine, std::string_view text,
                                            const CalendarDate& reference_date, const packs::MergedPackConfig* pack) {
  std::string shadow;
  std::vector<LineMapping> mappings;
  std::unordered_map<std::string_view, std::size_t> index;
  for (const Segment& segment : segments_of(text)) {
    if (!is_predominantly_uppercase_non_medical(segment.text)) continue;
    // A segment seen before adds only its position, so the engine reads it once however often it
    // is repeated.
    if (auto it = index.find(segment.text); it != index.end()) {
      mappings[it->second].input_positions.push_back(segment.position);
      continue;
    }
    if (!shadow.empty()) shadow += '\n';
    LineMapping mapping;
    mapping.shadow_start = shadow.size();
    recase_into(segment.text, shadow, mapping);
    mapping.shadow_end = shadow.size();
    mapping.input_positions.push_back(segment.position);
    index.emplace(segment.text, mappings.size());
    mappings.push_back(std::move(mapping));
  }
  if (shadow.empty()) return std::vector<RawCandidate>{};

  auto found = engine.detect_with_pack(shadow, reference_date, pack);
  if (!found) return found;

  std::vector<RawCandidate> out;
  for (const RawCandidate& c : *found) {
    // The copies lie in the shadow text in list order, one line each, so only
    // the last one starting at or before the finding can hold it (a search,
    // not a walk over every line per finding).
    const auto after = std::upper_bound(mappings.begin(), mappings.end(), c.start,
                                        [](std::uint64_t at, const LineMapping& m) { return at < m.shadow_start; });
    if (after == mappings.begin()) continue;
    const LineMapping* mapping = &*std::prev(after);
    // A finding that runs over the line break into the next copy has no single source segment and
    // is dropped.
    if (mapping->shadow_end < c.end) continue;
    const std::uint64_t rs = c.start - mapping->shadow_start;
    const std::uint64_t re = c.end - mapping->shadow_start;
    if (!(rs < re) || rs >= mapping->start_map.size() || re > mapping->end_map.size() ||
        mapping->input_positions.empty())
      continue;
    // Each occurrence of the segment gets its own copy of the finding, equal but for the offsets.
    // With "JEAN DUPONT" at 20 and 80, a finding at 5 to 11 of its shadow line becomes 25 to 31
    // and 85 to 91. The result therefore follows the order of findings, not of text positions.
    for (std::uint64_t p : mapping->input_positions) {
      const std::uint64_t start = text::floor_char_boundary(text, std::min<std::uint64_t>(p + mapping->start_map[rs], text.size()));
      const std::uint64_t end = text::ceil_char_boundary(text, std::min<std::uint64_t>(p + mapping->end_map[re - 1], text.size()));
      if (start < end) {
        RawCandidate copy = c;
        copy.start = start;
        copy.end = end;
        out.push_back(std::move(copy));
      }
    }
  }
  return out;
}

}  // namespace quorvel::core::pass2::shadow
