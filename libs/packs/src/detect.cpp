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

#include <algorithm>
#include <functional>
#include <span>

namespace quorvel::packs {
namespace detect_internal {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One folded letter (two bytes in UTF-8) and its ASCII replacement.
struct LetterFold {
  std::string_view from;
  char to;
};
constexpr LetterFold kEuFolds[] = {{"\u0142", 'l'}, {"\u0111", 'd'}, {"\u00f8", 'o'}};

}  // namespace

std::string fold_eu_ascii(std::string_view text) {
  const std::string folded = fold_ascii(text);
  std::string out;
  out.reserve(folded.size());
  std::size_t i = 0;
  while (i < folded.size()) {
    bool replaced = false;
    for (const LetterFold& f : kEuFolds) {
      if (folded.compare(i, f.from.size(), f.from) == 0) {
        out += f.to;
        i += f.from.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += folded[i++];
  }
  return out;
}

bool contains_term(std::string_view folded, std::string_view term) {
  if (term.empty() || term.size() > folded.size()) return false;
  const std::boyer_moore_horspool_searcher searcher(term.begin(), term.end());
  auto from = folded.begin();
  while (true) {
    const auto hit = std::search(from, folded.end(), searcher);
    if (hit == folded.end()) return false;
    const std::size_t start = static_cast<std::size_t>(hit - folded.begin());
    const std::size_t end = start + term.size();
    const bool clear_before = start == 0 || !is_ascii_alnum(folded[start - 1]);
    const bool clear_after = end == folded.size() || !is_ascii_alnum(folded[end]);
    if (clear_before && clear_after) return true;
    from = hit + 1;  // occurrences may overlap; the term is ASCII, so this is a character start
  }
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
using detect_internal::contains_term;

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

const text::Regex& grade_out_of_20_regex() {
  static const text::Regex& re = text::Regex::builtin(R"(\b\d{1,2}(?:[.,]\d)?\s*/\s*20\b)", "valid grade regex");
  return re;
}

bool has_grade_out_of_20(std::string_view folded) {
  const text::Subject subject(folded);
  auto found = grade_out_of_20_regex().is_match(subject);
  // Detection is a guess and must not fail; a search that hits a limit
  // simply does not award the bonus.
  return found.value_or(false);
}

bool medical_bonus(std::string_view folded) { return detect_internal::has_patient_label(folded); }

bool school_bonus(std::string_view folded) {
  if (!has_grade_out_of_20(folded)) return false;
  return std::ranges::any_of(detect_data::kSchoolSubjects,
                             [&](std::string_view subject) { return contains_term(folded, subject); });
}

bool finance_bonus(std::string_view folded) { return contains_term(folded, "iban") && contains_term(folded, "bic"); }

struct Candidate {
  std::string_view pack_id;
  std::span<const WeightedTerm> lexicon;
  bool (*bonus)(std::string_view folded);  // nullptr: no bonus
};

// The order decides ties.
const Candidate kCandidates[] = {
    {"medical", detect_data::kMedicalLexicon, &medical_bonus},
    {"school", detect_data::kSchoolLexicon, &school_bonus},
    {"finance", detect_data::kFinanceLexicon, &finance_bonus},
    {"legal", detect_data::kLegalLexicon, nullptr},
};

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

  const Candidate* best = nullptr;
  std::uint32_t best_score = 0;
  std::uint32_t runner_up_score = 0;
  for (const Candidate& candidate : kCandidates) {
    if (!is_visible(visible_pack_ids, candidate.pack_id)) continue;
    std::uint32_t score = 0;
    std::uint32_t hits = 0;
    for (const WeightedTerm& t : candidate.lexicon) {
      if (contains_term(folded, t.term)) {
        score += t.weight;
        ++hits;
      }
    }
    if (candidate.bonus != nullptr && candidate.bonus(folded)) {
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
