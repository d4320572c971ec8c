// Domain detection: each candidate pack scores the weighted terms of its
// lexicon that occur in the folded document (each term counts once), plus
// a bonus rule; a clear winner with at least 4 points is the answer,
// anything else falls back to the general pack.
#include <quorvel/packs/detect.hpp>
#include <quorvel/packs/packs.hpp>
#include <quorvel/text/regex.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include "detect_terms.hpp"
#include "domain_lexicons.hpp"
#include "term_scanner.hpp"

#include <algorithm>
#include <iterator>
#include <span>

namespace quorvel::packs {
namespace detect_internal {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string fold_eu_ascii(std::string_view text) {
  std::string folded = fold_ascii(text);
  // ł (C5 82), đ (C4 91) and ø (C3 B8) each become one ASCII letter, so the
  // text shrinks in place as it is rewritten.
  std::size_t out = 0;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const char c = folded[i];
    if (i + 1 < folded.size()) {
      const char next = folded[i + 1];
      char replacement = 0;
      if (c == '\xc5' && next == '\x82') replacement = 'l';
      else if (c == '\xc4' && next == '\x91') replacement = 'd';
      else if (c == '\xc3' && next == '\xb8') replacement = 'o';
      if (replacement != 0) {
        folded[out++] = replacement;
        ++i;
        continue;
      }
    }
    folded[out++] = c;
  }
  folded.resize(out);
  return folded;
}

bool has_patient_label(std::string_view folded) {
  constexpr std::string_view kWord = "patient";
  std::size_t from = 0;
  while (true) {
    const std::size_t start = folded.find(kWord, from);
    if (start == std::string_view::npos) return false;
    const bool clear_before = start == 0 || !is_ascii_alnum(folded[start - 1]);
    if (clear_before) {
      std::size_t pos = start + kWord.size();
      while (pos < folded.size() && (folded[pos] == ' ' || folded[pos] == '\t' || folded[pos] == '\n' ||
                                     folded[pos] == '\f' || folded[pos] == '\r')) {
        ++pos;
      }
      if (pos < folded.size() && folded[pos] == ':') return true;
    }
    from = start + 1;
  }
}

}  // namespace detect_internal

namespace {

using detect_data::WeightedTerm;
using detect_internal::TermScanner;

constexpr bool all_terms_present(std::span<const WeightedTerm> lexicon) {
  for (const WeightedTerm& t : lexicon) {
    if (t.term.empty() || t.weight == 0) return false;
  }
  return true;
}
static_assert(all_terms_present(detect_data::kMedicalLexicon));
static_assert(all_terms_present(detect_data::kSchoolLexicon));
static_assert(all_terms_present(detect_data::kFinanceLexicon));
static_assert(all_terms_present(detect_data::kLegalLexicon));

// Every term any candidate asks about, searched in one pass; the indices
// below say where each list starts.
struct TermTable {
  std::vector<std::string_view> terms;
  std::size_t subjects_first = 0;
  std::size_t iban = 0;
  std::size_t bic = 0;
  std::vector<std::size_t> lexicon_first;  // one per candidate, in candidate order
};

const std::span<const WeightedTerm> kLexicons[] = {
    detect_data::kMedicalLexicon, detect_data::kSchoolLexicon, detect_data::kFinanceLexicon,
    detect_data::kLegalLexicon};

TermTable make_term_table() {
  TermTable table;
  for (std::span<const WeightedTerm> lexicon : kLexicons) {
    table.lexicon_first.push_back(table.terms.size());
    for (const WeightedTerm& t : lexicon) table.terms.push_back(t.term);
  }
  table.subjects_first = table.terms.size();
  table.terms.insert(table.terms.end(), detect_data::kSchoolSubjects.begin(), detect_data::kSchoolSubjects.end());
  table.iban = table.terms.size();
  table.terms.push_back("iban");
  table.bic = table.terms.size();
  table.terms.push_back("bic");
  return table;
}

const TermTable& term_table() {
  static const TermTable table = make_term_table();
  return table;
}

const TermScanner& term_scanner() {
  static const TermScanner scanner(term_table().terms);
  return scanner;
}

constinit const text::LazyRegex grade_out_of_20_regex{R"(\b\d{1,2}(?:[.,]\d)?\s*/\s*20\b)"};

bool has_grade_out_of_20(std::string_view folded) {
  const text::Subject subject(folded);
  auto found = grade_out_of_20_regex->is_match(subject);
  // Detection is a guess and must not fail; a search that hits a limit
  // simply does not award the bonus.
  return found.value_or(false);
}

// What the bonus rules look at: the folded text and which terms occur.
struct Evidence {
  std::string_view folded;
  const std::vector<bool>& found;
};

bool medical_bonus(const Evidence& e) { return detect_internal::has_patient_label(e.folded); }

bool school_bonus(const Evidence& e) {
  const std::size_t first = term_table().subjects_first;
  bool any_subject = false;
  for (std::size_t i = 0; i < detect_data::kSchoolSubjects.size(); ++i) any_subject = any_subject || e.found[first + i];
  return any_subject && has_grade_out_of_20(e.folded);
}

bool finance_bonus(const Evidence& e) { return e.found[term_table().iban] && e.found[term_table().bic]; }

struct Candidate {
  std::string_view pack_id;
  bool (*bonus)(const Evidence&);  // nullptr: no bonus
};

// The order decides ties; it is also the order of kLexicons.
constexpr Candidate kCandidates[] = {
    {"medical", &medical_bonus},
    {"school", &school_bonus},
    {"finance", &finance_bonus},
    {"legal", nullptr},
};
static_assert(std::size(kCandidates) == std::size(kLexicons));

constexpr std::uint32_t kBonusPoints = 2;
constexpr std::uint32_t kMinimumHits = 2;
constexpr std::uint32_t kMinimumWinningScore = 4;

bool is_visible(std::span<const std::string> visible, std::string_view id) {
  return std::ranges::find(visible, id) != visible.end();
}

bool is_blank(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const text::Decoded d = text::decode_utf8(text, pos);
    if (!text::is_white_space(d.cp)) return false;
    pos += d.size;
  }
  return true;
}

DomainDetection fallback(std::span<const std::string> visible) {
  const std::string_view id = is_visible(visible, "general") ? std::string_view("general") : visible.front();
  return DomainDetection{std::string(id), 0, false};
}

}  // namespace

DomainDetection detect_domain_pack(std::string_view text, std::span<const std::string> visible_pack_ids) {
  if (visible_pack_ids.empty()) return DomainDetection{"general", 0, false};
  if (visible_pack_ids.size() == 1) return DomainDetection{visible_pack_ids.front(), 0, false};
  if (is_blank(text)) return fallback(visible_pack_ids);

  const std::string folded = detect_internal::fold_eu_ascii(text);
  const std::vector<bool> found = term_scanner().scan(folded);
  const Evidence evidence{folded, found};

  const Candidate* best = nullptr;
  std::uint32_t best_score = 0;
  std::uint32_t runner_up_score = 0;
  for (std::size_t c = 0; c < std::size(kCandidates); ++c) {
    const Candidate& candidate = kCandidates[c];
    if (!is_visible(visible_pack_ids, candidate.pack_id)) continue;
    std::uint32_t score = 0;
    std::uint32_t hits = 0;
    const std::size_t first = term_table().lexicon_first[c];
    for (std::size_t t = 0; t < kLexicons[c].size(); ++t) {
      if (found[first + t]) {
        score += kLexicons[c][t].weight;
        ++hits;
      }
    }
    if (candidate.bonus != nullptr && candidate.bonus(evidence)) {
      score += kBonusPoints;
      ++hits;
    }
    if (hits < kMinimumHits) continue;
    if (score > best_score) {
      runner_up_score = best_score;
      best_score = score;
      best = &candidate;
    } else {
      runner_up_score = std::max(runner_up_score, score);
    }
  }

  if (best != nullptr && best_score >= kMinimumWinningScore && runner_up_score < best_score) {
    return DomainDetection{std::string(best->pack_id), best_score, true};
  }
  return fallback(visible_pack_ids);
}

}  // namespace quorvel::packs
