/*
 * Turns the plain text of French and Dutch laboratory reports into typed layout blocks by testing
 * one line at a time. prepare_lines comes first: it normalises characters, splits pages at form
 * feeds, and drops page markers and repeated page heads. parse_blocks then takes those lines,
 * splits off a leading metadata box and sorts the rest into headings, lab rows, bullets and
 * paragraphs. The line tests call one another (metadata excludes section headers, section headers
 * exclude qualitative results), so a change to one pattern shifts the outcome of several. Size
 * limits on lines count UTF-8 bytes, so an accented letter weighs two.
 */
#include "quorvel/pdf/clean_text_blocks.hpp"

#include "quorvel/text/split.hpp"
#include "quorvel/text/unicode.hpp"
#include "quorvel/text/utf8.hpp"

#include <array>
#include <string>
#include <unordered_set>

namespace quorvel::pdf::clean_text {
namespace {

using text::Regex;
using text::Subject;

// Callers keep the returned reference in a function-local static, so each pattern is fetched at
// its first use and C++ makes that initialisation thread-safe.
const Regex& pattern(std::string_view source) {
  return Regex::builtin(source, "built-in clean-text pattern does not compile");
}

const Regex& month_year_re() { static const Regex& re = pattern(R"(^\d{2}/\d{4}$)"); return re; }
const Regex& page_marker_re() {
  static const Regex& re = pattern(R"((?i)^(?:page|pagina)\s+\d+\s*/\s*\d+\s*$)");
  return re;
}
// The word boundaries keep short units such as "s" or "fl" from being found inside words; the
// forms that begin with a slash stand outside that group.
const Regex& clinical_unit_re() {
  static const Regex& re = pattern(
      R"((?i)\b(?:g/dl|g/l|mg/dl|mg/l|µg/l|µg/dl|ng/ml|pg/ml|mmol/l|µmol/l|meq/l|u/l|ui/l|mui/l|miu/l|iu/l|pmol/l|nmol/l|10\^\d+/µl|10\^\d+/l|fl|pg|%|ml/min(?:/1\.73\s*m2)?|mm/h|sec|s|ku/l|ratio|index|mmhg|bpm)\b|/µl|/mm[3³])");
  return re;
}
// Group 1 is a range or limit at the very end of the text, with at most one token after it as its
// unit. It must follow white space: in "13.5 g/dL 12.0-16.0" it is "12.0-16.0".
const Regex& trailing_range_re() {
  static const Regex& re = pattern(
      R"((?:\s+((?:[<≤>≥]=?\s*\d+(?:[.,]\d+)?(?:\s*\S+)?|\d+(?:[.,]\d+)?\s*[-–]\s*\d+(?:[.,]\d+)?(?:\s*\S+)?)))\s*$)");
  return re;
}
// Group 1 is the label and group 2 the result. The label is matched lazily but must be followed by
// white space and a number or result word, so "Vitamine B12 35 ng/mL" gives "Vitamine B12" and "35
// ng/mL". A number needs more text after it; a bare "Label 12" does not match.
const Regex& single_line_lab_re() {
  static const Regex& re = pattern(
      R"(^([A-Za-zÀ-ÿ][A-Za-zÀ-ÿ0-9\s\-/'(),.:]{1,64}?)\s+((?:[<≤>≥]=?\s*)?(?:[*+HL]\s+)?\d+(?:[.,]\d+)?\s+.+|(?i:NORMAL|NORMAAL|N[ÉE]GATIF|NEGATIEF|POSITIF|POSITIEF|ABSENT|ABSENTE)(?:\s+.+)?)$)");
  return re;
}
const Regex& markdown_heading_re() { static const Regex& re = pattern(R"(^(#{1,6})\s+(.+)$)"); return re; }
// The number must end the line or be followed by white space, so a date such as 12/05/2024 is no
// measurement.
const Regex& measurement_line_re() {
  static const Regex& re = pattern(R"(^(?:([<≤>≥]=?)\s*)?(?:([*+HL])\s+)?(\d+(?:[.,]\d+)?)(?:\s+(.*))?$)");
  return re;
}
const Regex& standalone_range_re() {
  static const Regex& re = pattern(
      R"(^(?:[<≤>≥]=?\s*\d+(?:[.,]\d+)?(?:\s*[A-Za-zÀ-ÿ0-9/%µ°^.*]+)?|\d+(?:[.,]\d+)?\s*[-–]\s*\d+(?:[.,]\d+)?(?:\s*[A-Za-zÀ-ÿ0-9/%µ°^.*]+)?)$)");
  return re;
}
const Regex& unordered_bullet_re() { static const Regex& re = pattern(R"(^[-•*]\s+(.+)$)"); return re; }
// Anchored at both ends: a column heading alone on its line is dropped, while a sentence that
// begins with the same word stays.
const Regex& table_boilerplate_re() {
  static const Regex& re = pattern(
      R"((?i)^(?:analyses?|r[ée]sultats?|unit[ée]s?|valeurs?\s+de\s+r[ée]f[ée]rence|ant[ée]rieurs?|referentiewaarden|resultaten|eenheden|vorige|complet|partiel)\s*:?$)");
  return re;
}
const Regex& qualitative_result_re() {
  static const Regex& re = pattern(
      R"((?i)^(normal|normaal|n[ée]gatif|negatief|positif|positief|absent|absente|pr[ée]sent|pr[ée]sente)(?:\s+(.+))?$)");
  return re;
}
// Applied only to the first lines of later pages, where such patient details repeat; on the first
// page they are kept.
const Regex& boilerplate_meta_line_re() {
  static const Regex& re = pattern(
      R"((?i)^(?:n[°o]\s*r[ée]f\.?.*|\[DOSSIER_ID\]|\[PATIENT\]|n[ée]\(?e\)?\s+le\s+\[AGE:.*\]|geb(?:oren)?(?:\s+op|\.)?\s+\[AGE:.*\]|sexe\s*:.*|geslacht\s*:.*|\d{2}/\d{4})$)");
  return re;
}

// Looked up with the upper-cased line, so "Biochimie" is found too. Accents are not folded, which
// is why several headers are listed with and without them.
const std::unordered_set<std::string_view>& known_section_headers() {
  static const std::unordered_set<std::string_view> set{
      "INFORMATIONS GÉNÉRALES", "INFORMATIONS GENERALES", "HÉMATOLOGIE", "HEMATOLOGIE",
      "BIOCHIMIE", "BIOCHIMIE HÉMATOLOGIQUE", "BIOCHIMIE HEMATOLOGIQUE", "IONOGRAMME",
      "INFLAMMATION", "MÉTABOLISME GLUCIDIQUE", "METABOLISME GLUCIDIQUE", "MÉTABOLISME OSSEUX",
      "METABOLISME OSSEUX", "FONCTION RÉNALE", "FONCTION RENALE", "FONCTION HÉPATIQUE",
      "FONCTION HEPATIQUE", "FONCTION MUSCULAIRE", "BILAN LIPIDIQUE", "BILAN MARTIAL",
      "BILAN HÉPATIQUE", "BILAN RÉNAL", "PROTÉINES", "PROTEINES", "ELECTROPHORÈSE DES PROTÉINES",
      "ELECTROPHORESE DES PROTEINES", "MARQUEURS TUMORAUX", "HORMONOLOGIE",
      "HORMONOLOGIE ET BIOLOGIE THYROÏDIENNES", "HORMONOLOGIE SURRÉNALIENNE", "COAGULATION",
      "HÉMOSTASE", "HEMOSTASE", "IMMUNOLOGIE", "SÉROLOGIE", "SEROLOGIE", "MICROBIOLOGIE",
      "BACTÉRIOLOGIE", "URINES", "NIERFUNCTIE", "LEVERFUNCTIE", "SCHILDKLIER", "LIPIDENPROFIEL",
      "STOLLING", "ONTSTEKING", "TUMORMERKERS", "EIWITTEN", "HORMONEN"};
  return set;
}

// The first match with its groups, or nothing (a limit hit counts as none).
std::optional<text::Match> capture(const Regex& re, const Subject& subject) {
  auto found = re.find_at(subject, 0);
  if (!found || !*found) return std::nullopt;
  return **found;
}

std::string trimmed(std::string_view s) { return std::string(text::trim_white_space(s)); }

// Group positions refer to the text that was searched, so s must be the same view the Subject was
// built from.
std::string group_trimmed(const text::Match& m, std::string_view s, std::size_t i) {
  return trimmed(m.str(s, i));
}

bool starts_with_any(std::string_view s, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view p : prefixes)
    if (s.starts_with(p)) return true;
  return false;
}

bool contains_letter(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto d = text::decode_utf8(s, i);
    if (text::is_alphabetic(d.cp)) return true;
    i += d.size;
  }
  return false;
}

// Keeps the output free of leading blanks and of two blanks in a row, even when the lines between
// two blanks were dropped.
void append_blank(std::vector<std::string>& out) {
  if (!out.empty() && !out.back().empty()) out.emplace_back();
}

// Works in two passes: line endings first, so that CRLF and a lone CR both become one LF, then
// single code points. Line feeds and form feeds survive because prepare_lines splits on them.
std::string normalise_characters(std::string_view input, const GlyphTest& has_glyph) {
  std::string unified;
  unified.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '\r') {
      unified.push_back('\n');
      if (i + 1 < input.size() && input[i + 1] == '\n') ++i;
    } else {
      unified.push_back(input[i]);
    }
  }
  std::string out;
  out.reserve(unified.size());
  for (std::size_t i = 0; i < unified.size();) {
    auto d = text::decode_utf8(unified, i);
    i += d.size;
    char32_t c = d.cp;
    if (c == U'\t') {
      out += "    ";
    } else if (c == U'\n' || c == U'\f') {
      // Must be tested before the control range below, which would otherwise drop the separators.
      out.push_back(static_cast<char>(c));
    } else if (c == U'\u03BC') {
      // Greek mu and the micro sign look alike; folding them to one code point gives the unit
      // patterns a single spelling to match.
      text::append_utf8(out, U'\u00B5');
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      // control characters are dropped
    } else if (has_glyph(c)) {
      text::append_utf8(out, c);
    } else {
      // A space rather than nothing, so that the words on both sides of an undrawable character do
      // not run together.
      out.push_back(' ');
    }
  }
  return out;
}

// Keeps empty pieces: "a\n\nb" gives "a", "" and "b", and the empty one later marks a paragraph
// break. The pieces are views into s, which must outlive them.
std::vector<std::string_view> split_at(std::string_view s, char sep) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      pieces.push_back(s.substr(start));
      return pieces;
    }
    pieces.push_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

// Reads a row whose label takes one to three lines and whose result stands on the next.
// "Hémoglobine", "13.5 g/dL", "12.0-16.0" gives k = 1, then consumed = 2, and 3 once the range
// line is taken as reference. consumed is set only when a row is returned.
std::optional<LabRow> multi_line_row(const std::vector<std::string>& lines, std::size_t i,
                                     std::size_t& consumed) {
  std::string label;
  for (std::size_t k = 1; k <= 3 && i + k < lines.size(); ++k) {
    std::string_view part = text::trim_white_space(lines[i + k - 1]);
    // A line that could be something else ends the attempt, so a header, a sentence, patient
    // details or another result is never swallowed into a label. A blank line ends it too.
    if (part.empty() || part.size() > 75 || is_section_header(part) ||
        looks_like_prose_sentence(part) || is_metadata_candidate(part) ||
        matches(measurement_line_re(), part) || matches(qualitative_result_re(), part) ||
        !contains_letter(part))
      return std::nullopt;
    if (!label.empty()) label.push_back(' ');
    label += part;
    if (label.size() >= 141) return std::nullopt;
    auto split = split_measurement_and_ref(lines[i + k]);
    // No result here: the next round tries this same line as a further part of the label.
    if (!split) continue;
    LabRow row{label, std::move(split->first), std::move(split->second)};
    consumed = k + 1;
    if (row.reference.empty() && i + k + 1 < lines.size()) {
      std::string_view next = text::trim_white_space(lines[i + k + 1]);
      if (matches(standalone_range_re(), next)) {
        row.reference = std::string(next);
        ++consumed;
      }
    }
    return row;
  }
  return std::nullopt;
}

// Reads label and result from one line, and takes the following line as reference only when the
// result carried none and that line is nothing but a range.
std::optional<LabRow> single_line_row(const std::vector<std::string>& lines, std::size_t i,
                                      std::string_view t, std::size_t& consumed) {
  if (t.size() > 120 || looks_like_prose_sentence(t) || is_section_header(t)) return std::nullopt;
  Subject subject(t);
  auto m = capture(single_line_lab_re(), subject);
  if (!m) return std::nullopt;
  auto split = split_measurement_and_ref(group_trimmed(*m, t, 2));
  if (!split) return std::nullopt;
  LabRow row{group_trimmed(*m, t, 1), std::move(split->first), std::move(split->second)};
  consumed = 1;
  if (row.reference.empty() && i + 1 < lines.size()) {
    std::string_view next = text::trim_white_space(lines[i + 1]);
    if (matches(standalone_range_re(), next)) {
      row.reference = std::string(next);
      consumed = 2;
    }
  }
  return row;
}

}  // namespace

// A search that fails with an error counts as no match, so callers need no error path.
bool matches(const text::Regex& re, std::string_view line) {
  Subject subject(line);
  auto found = re.is_match(subject);
  return found && *found;
}

const text::Regex& subject_line_re() {
  static const Regex& re = pattern(R"((?i)^(?:subject|objet|onderwerp|betreff)\s*:)");
  return re;
}
// White space after the marker is required: "1. Texte" matches, "3.5" does not.
const text::Regex& bullet_or_numbered_re() {
  static const Regex& re = pattern(R"(^(?:\d+[.)]|[-•*])\s+)");
  return re;
}
// A tag is an upper-case name with an optional value after a colon: "[PATIENT]" and "[AGE:45]"
// match, "[1]" and "[note]" do not.
const text::Regex& redaction_tag_re() {
  static const Regex& re = pattern(R"(\[[A-Z][A-Z0-9_]*(?::[^\]]+)?\])");
  return re;
}

// Accepts a known header in any case, or a line with at least four letters of which more than 85%
// are capitals: 6 of 7 (0.857) passes, 5 of 6 (0.833) does not. Digits and signs do not count.
// Qualitative results are refused first, since "NORMAL" in capitals would otherwise pass as a
// header.
bool is_section_header(std::string_view line) {
  std::string_view t = text::trim_white_space(line);
  if (t.size() < 4 || t.size() > 72 || t.ends_with('.') || t.find('[') != std::string_view::npos ||
      (t[0] >= '0' && t[0] <= '9') || matches(qualitative_result_re(), t))
    return false;
  if (known_section_headers().contains(text::to_upper(t))) return true;
  std::size_t letters = 0;
  std::size_t upper = 0;
  for (std::size_t i = 0; i < t.size();) {
    auto d = text::decode_utf8(t, i);
    i += d.size;
    if (!text::is_alphabetic(d.cp)) continue;
    ++letters;
    if (text::is_uppercase(d.cp)) ++upper;
  }
  return letters >= 4 && static_cast<float>(upper) / static_cast<float>(letters) > 0.85f;
}

bool is_metadata_candidate(std::string_view line) {
  std::string_view t = text::trim_white_space(line);
  if (t.empty() || t.size() > 92 || is_section_header(t)) return false;
  std::string l = text::to_lower(t);
  // Salutations are refused before the tag test, because "Cher confrère [DOCTOR]" would otherwise
  // count as metadata and leave the letter's body.
  if (starts_with_any(l, {"cher confr", "chère confr", "geachte"})) return false;
  for (std::string_view tag : {"[PATIENT]", "[AGE:", "[DOCTOR", "[DOSSIER_ID]", "[NISS]", "[RIZIV]",
                               "[ADDRESS]", "[MUNICIPALITY", "[HOSPITAL"})
    if (t.find(tag) != std::string_view::npos) return true;
  if (matches(month_year_re(), t)) return true;
  return starts_with_any(l, {"patient", "patiënt", "né le", "née le", "né(e) le", "geboren", "geb.",
                             "sexe", "geslacht", "prescripteur", "médecin", "huisarts", "n°", "réf",
                             "dossier", "date", "prélèvement", "staaldag", "lims", "labo"});
}

bool looks_like_prose_sentence(std::string_view line) {
  std::string_view t = text::trim_white_space(line);
  // List items count as prose here, which keeps them from being read as lab rows or labels.
  if (t.size() > 95 || t.ends_with('.') || matches(bullet_or_numbered_re(), t)) return true;
  // The added blanks let a word at the very start or end of the line match the blank-delimited
  // list.
  std::string padded = " " + text::to_lower(t) + " ";
  for (std::string_view word : {" est ", " sont ", " avec ", " pour ", " dans ", " chez ", " mais ",
                                " wegens ", " toont ", " presenteert ", " gekend ", " signale ",
                                " présente "})
    if (padded.find(word) != std::string::npos) return true;
  return false;
}

// Splits a result into value and reference. "13.5 g/dL 12.0-16.0" gives "13.5 g/dL" and
// "12.0-16.0"; "140 135-145" is accepted without a unit because the range vouches for it. A number
// with neither range nor known unit, such as "45 ans", gives nothing.
std::optional<std::pair<std::string, std::string>> split_measurement_and_ref(std::string_view result) {
  std::string_view t = text::trim_white_space(result);
  Subject subject(t);
  if (auto q = capture(qualitative_result_re(), subject))
    return std::pair{std::string(q->str(t, 1)), q->group(2) ? group_trimmed(*q, t, 2) : std::string()};
  if (!matches(measurement_line_re(), t)) return std::nullopt;
  bool has_unit = matches(clinical_unit_re(), t);
  if (auto range = capture(trailing_range_re(), subject)) {
    std::string value = trimmed(t.substr(0, range->start()));
    if (!value.empty()) return std::pair{std::move(value), group_trimmed(*range, t, 1)};
  }
  if (has_unit) return std::pair{std::string(t), std::string()};
  return std::nullopt;
}

std::vector<std::string> prepare_lines(std::string_view input, const GlyphTest& has_glyph) {
  // Must outlive the loops below: the pages and pieces are views into it.
  std::string normalised = normalise_characters(input, has_glyph);
  std::vector<std::string> out;
  std::unordered_set<std::string> remembered;
  auto pages = split_at(normalised, '\f');
  for (std::size_t page = 0; page < pages.size(); ++page) {
    std::size_t counter = 0;
    bool leading = true;
    for (std::string_view piece : split_at(pages[page], '\n')) {
      std::string_view t = text::trim_white_space(piece);
      if (t.empty()) {
        append_blank(out);
        continue;
      }
      if (matches(page_marker_re(), t) || matches(table_boilerplate_re(), t)) continue;
      if (page == 0) {
        // The first 20 non-blank lines kept from the first page serve as the model of a repeated
        // page head, compared without regard to case.
        if (counter < 20) remembered.insert(text::to_lower(t));
        out.emplace_back(t);
        ++counter;
        continue;
      }
      // On later pages only the unbroken run of repeated lines at the top is dropped. The first
      // line that is new, or is a section header, ends the run, so a repeat further down in the
      // body stays. At most 24 lines are examined.
      if (leading && counter < 24) {
        ++counter;
        bool repeat = remembered.contains(text::to_lower(t)) || matches(boilerplate_meta_line_re(), t);
        if (repeat && !is_section_header(t)) continue;
        leading = false;
      }
      out.emplace_back(t);
    }
    append_blank(out);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Expects lines from prepare_lines. Each line goes to the first test that accepts it, so the order
// of the tests in the main loop is part of the result.
std::vector<LayoutBlock> parse_blocks(const std::vector<std::string>& lines) {
  std::vector<LayoutBlock> blocks;
  if (lines.empty()) return blocks;

  // A leading run of metadata lines (blank lines skipped) becomes one box.
  std::size_t start = 0;
  {
    std::vector<std::string> collected;
    bool ended = false;
    for (std::size_t i = 0; i < lines.size() && !ended; ++i) {
      std::string_view t = text::trim_white_space(lines[i]);
      if (t.empty()) continue;
      if (!is_metadata_candidate(t)) {
        // A single metadata line makes no box: start stays at 0 and the main loop handles that
        // line like any other.
        if (collected.size() >= 2) {
          blocks.emplace_back(block::Metadata{std::move(collected)});
          start = i;
        }
        ended = true;
        break;
      }
      collected.emplace_back(t);
      // A box holds at most 12 lines; a thirteenth candidate goes through the main loop.
      if (collected.size() == 12) {
        blocks.emplace_back(block::Metadata{std::move(collected)});
        start = i + 1;
        ended = true;
      }
    }
    if (!ended && collected.size() >= 2) {
      blocks.emplace_back(block::Metadata{std::move(collected)});
      start = lines.size();
    }
  }

  // At most one of the two buffers holds anything at a time, because a line added to one first
  // flushes the other. This keeps the blocks in reading order.
  std::vector<std::string> paragraph;
  std::vector<LabRow> rows;
  auto flush_paragraph = [&] {
    if (paragraph.empty()) return;
    std::string joined;
    for (std::size_t k = 0; k < paragraph.size(); ++k) {
      if (k) joined.push_back('\n');
      joined += paragraph[k];
    }
    blocks.emplace_back(block::Paragraph{std::move(joined)});
    paragraph.clear();
  };
  auto flush_table = [&] {
    if (rows.empty()) return;
    blocks.emplace_back(block::LabTable{std::move(rows)});
    // A moved-from vector has no guaranteed content, so it is cleared before reuse.
    rows.clear();
  };

  for (std::size_t i = start; i < lines.size();) {
    std::string_view t = text::trim_white_space(lines[i]);
    if (t.empty()) {
      // A blank line ends a paragraph but not a table, so rows set apart by blank lines still form
      // one table.
      flush_paragraph();
      ++i;
      continue;
    }
    Subject subject(t);
    // Tested before section headers, since "# BILAN" is also mostly capitals and would keep its
    // mark. The number of marks, 1 to 6, becomes the level.
    if (auto h = capture(markdown_heading_re(), subject)) {
      flush_paragraph();
      flush_table();
      blocks.emplace_back(block::Heading{group_trimmed(*h, t, 2), static_cast<unsigned>(h->group(1)->size())});
      ++i;
      continue;
    }
    if (is_section_header(t)) {
      flush_paragraph();
      flush_table();
      blocks.emplace_back(block::SectionHeader{std::string(t)});
      ++i;
      continue;
    }
    std::size_t consumed = 0;
    // The one-line form goes first; a returned row has consumed at least one line, so the loop
    // moves on.
    std::optional<LabRow> row = single_line_row(lines, i, t, consumed);
    if (!row) row = multi_line_row(lines, i, consumed);
    if (row) {
      flush_paragraph();
      rows.push_back(std::move(*row));
      i += consumed;
      continue;
    }
    flush_table();
    if (auto b = capture(unordered_bullet_re(), subject)) {
      flush_paragraph();
      blocks.emplace_back(block::Bullet{group_trimmed(*b, t, 1)});
    } else if (matches(bullet_or_numbered_re(), t)) {
      flush_paragraph();
      blocks.emplace_back(block::Paragraph{std::string(t)});
    } else {
      paragraph.emplace_back(t);
    }
    ++i;
  }
  flush_paragraph();
  flush_table();
  return blocks;
}

}  // namespace quorvel::pdf::clean_text
