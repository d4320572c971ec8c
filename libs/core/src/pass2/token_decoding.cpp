/*
 * Turns the logits of each token into scored candidates with offsets into the whole text.
 * `decode_token_labels` drives the steps: `build_spans` scores tokens with `score_token` and
 * groups them by label, `join_names` merges neighbouring name parts, and the loop then trims each
 * span, checks its edges and maps its type to a kind and risk. Spans carry a sum of scores and a
 * token count through both grouping steps, and the mean is taken only at the end. Tokens are
 * expected in text order, since each one is compared with the last open span.
 */
#include "pass2/token_decoding.hpp"

#include "pass2/shared_rules.hpp"

#include <quorvel/core/dates.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace quorvel::core::pass2::nym_onnx {
namespace {

// A span under construction, in byte offsets into the piece. `score_sum` over `token_count`
// becomes the confidence, so whatever adds a token must update both.
struct RawBioSpan {
  std::string entity_type;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t token_count = 0;
  float score_sum = 0.0f;
};

struct KindRow {
  std::string_view type;
  EntityKind kind;
  RiskTier risk;
};

// Entity types of the model -> kind and risk. COMPANY_NAME is settled by
// the hospital words.
constexpr KindRow kLabelMap[] = {
    {"PERSON_NAME", EntityKind::PersonName, RiskTier::Direct},
    {"GIVEN_NAME", EntityKind::PersonName, RiskTier::Direct},
    {"SURNAME", EntityKind::PersonName, RiskTier::Direct},
    {"EMAIL", EntityKind::Email, RiskTier::Direct},
    {"PHONE", EntityKind::Phone, RiskTier::Direct},
    {"FAX_NUMBER", EntityKind::Phone, RiskTier::Direct},
    {"IBAN", EntityKind::Iban, RiskTier::Direct},
    {"STREET_NAME", EntityKind::Address, RiskTier::Direct},
    {"STREET_ADDRESS", EntityKind::Address, RiskTier::Direct},
    {"BUILDING_NUMBER", EntityKind::Address, RiskTier::Direct},
    {"SECONDARY_ADDRESS", EntityKind::Address, RiskTier::Direct},
    {"SSN", EntityKind::DossierId, RiskTier::Direct},
    {"TAX_ID", EntityKind::DossierId, RiskTier::Direct},
    {"PASSPORT", EntityKind::DossierId, RiskTier::Direct},
    {"CUSTOMER_ID", EntityKind::DossierId, RiskTier::Direct},
    {"EMPLOYEE_ID", EntityKind::DossierId, RiskTier::Direct},
    {"GOVERNMENT_ID", EntityKind::DossierId, RiskTier::Direct},
    {"LICENSE_PLATE", EntityKind::DossierId, RiskTier::Direct},
    {"ACCOUNT_NUMBER", EntityKind::DossierId, RiskTier::Direct},
    {"DRIVERS_LICENSE", EntityKind::DossierId, RiskTier::Direct},
    {"MEDICAL_RECORD_NUMBER", EntityKind::DossierId, RiskTier::Direct},
    {"CITY", EntityKind::Municipality, RiskTier::Indirect},
    {"STATE", EntityKind::Municipality, RiskTier::Indirect},
    {"ZIP_CODE", EntityKind::Municipality, RiskTier::Indirect},
    {"DATE", EntityKind::ClinicalDate, RiskTier::Indirect},
    {"DATE_OF_BIRTH", EntityKind::DobAge, RiskTier::Indirect},
    {"COMPANY_NAME", EntityKind::Employer, RiskTier::Indirect},
    {"URL", EntityKind::OtherPii, RiskTier::Indirect},
    {"CVV", EntityKind::OtherPii, RiskTier::Indirect},
    {"PIN", EntityKind::OtherPii, RiskTier::Indirect},
    {"API_KEY", EntityKind::OtherPii, RiskTier::Indirect},
    {"USERNAME", EntityKind::OtherPii, RiskTier::Indirect},
    {"PASSWORD", EntityKind::OtherPii, RiskTier::Indirect},
    {"SWIFT_BIC", EntityKind::OtherPii, RiskTier::Indirect},
    {"MAC_ADDRESS", EntityKind::OtherPii, RiskTier::Indirect},
    {"ROUTING_NUMBER", EntityKind::OtherPii, RiskTier::Indirect},
    {"CREDIT_DEBIT_CARD", EntityKind::OtherPii, RiskTier::Indirect},
};

const KindRow* find_kind(std::string_view type) {
  for (const KindRow& row : kLabelMap) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

bool is_alphanumeric(char32_t cp) { return text::is_alphabetic(cp) || text::is_numeric(cp); }

// Every byte of [from, to) is one of `allowed`.
bool gap_only(std::string_view piece, std::uint64_t from, std::uint64_t to, std::string_view allowed) {
  for (std::uint64_t i = from; i < to; ++i) {
    if (allowed.find(piece[i]) == std::string_view::npos) return false;
  }
  return true;
}

bool is_name_part(std::string_view type) { return type == "SURNAME" || type == "GIVEN_NAME"; }

struct TokenVerdict {
  float entity_score = 0.0f;
  float token_score = 0.0f;
  std::size_t winner = 0;
};

// Softmax over one token's labels, with the largest logit subtracted first so that `exp` cannot
// overflow. Label 0 counts as "no entity", and the entity score is the probability of all other
// labels together, so a split between B- and I- does not lower it. Logits {1, 3, 2} give about
// {0.09, 0.67, 0.24}: entity score 0.91, winner 1. `logits` must not be empty.
TokenVerdict score_token(std::span<const float> logits) {
  float m = -std::numeric_limits<float>::infinity();
  for (float l : logits) {
    if (!std::isnan(l) && l > m) m = l;
  }
  std::vector<float> p(logits.size());
  float sum = 0.0f;
  for (std::size_t j = 0; j < logits.size(); ++j) {
    p[j] = std::exp(logits[j] - m);
    sum += p[j];
  }
  for (float& v : p) v /= sum;

  TokenVerdict verdict;
  verdict.entity_score = 1.0f - p[0];
  float best = 0.0f;
  for (std::size_t j = 1; j < p.size(); ++j) {
    if (p[j] > best) {
      best = p[j];
      verdict.winner = j;
    }
  }
  verdict.token_score = std::max(verdict.entity_score, p[verdict.winner]);
  return verdict;
}

// Groups tokens into typed spans. `threshold` is tested against the entity score of single tokens,
// not against a span's mean. `tokens.logits` must hold `labels_per_token` values for each offset,
// or the slice taken per token runs past its end.
std::vector<RawBioSpan> build_spans(std::string_view piece, const TokenLogits& tokens,
                                    std::span<const std::string> label_table, float threshold) {
  std::vector<RawBioSpan> spans;
  bool is_open = false;  // spans.back() is the open span
  auto close = [&] { is_open = false; };
  const std::size_t L = tokens.labels_per_token;
  for (std::size_t i = 0; i < tokens.offsets.size(); ++i) {
    const auto [s, e] = tokens.offsets[i];
    if (s == 0 && e == 0) {
      close();
      continue;
    }
    // The start rounds down and the end rounds up, so a token that covers part of a character
    // takes in all of it.
    const std::uint64_t s1 = text::floor_char_boundary(piece, std::min<std::size_t>(s, piece.size()));
    const std::uint64_t e1 = text::ceil_char_boundary(piece, std::min<std::size_t>(e, piece.size()));
    const TokenVerdict v = score_token(tokens.logits.subspan(i * L, L));
    // A piece of the same word as the open span's last token (glued to it,
    // letters or digits on both sides) belongs to that span whatever its own
    // label, as a WordPiece model is read; but it counts in the span's mean
    // score with its own entity score, so a word only the first piece of
    // which looks like an entity (a capitalised noun of another language)
    // falls below the pack's threshold.
    if (is_open && s1 == spans.back().end && s1 > 0 && s1 < piece.size() &&
        is_alphanumeric(text::decode_utf8_before(piece, s1).cp) && is_alphanumeric(text::decode_utf8(piece, s1).cp)) {
      RawBioSpan& open = spans.back();
      open.end = std::max<std::uint64_t>(open.end, e1);
      open.token_count += 1;
      // For example, a first piece at 0.95 and a glued one at 0.05 leave the span a mean of 0.5.
      open.score_sum += v.entity_score >= threshold ? v.token_score : v.entity_score;
      continue;
    }
    // A winner beyond the label table has no name, so the token is treated as outside any entity.
    if (v.entity_score < threshold || v.winner >= label_table.size()) {
      close();
      continue;
    }
    const std::string_view label = label_table[v.winner];
    const bool bio = label.size() > 2 && (label.starts_with("B-") || label.starts_with("I-"));
    if (!bio) {
      close();
      continue;
    }
    const std::string_view type = label.substr(2);
    const bool inside = label[0] == 'I';
    if (is_open) {
      RawBioSpan& open = spans.back();
      // A line break ends a span whatever the labels: a heading, a name and
      // a title on lines of their own are separate findings.
      const bool line_break = s1 > open.end && piece.substr(open.end, s1 - open.end).find('\n') != std::string_view::npos;
      // A token of the same type extends the span if it touches it, is labelled I-, or is parted
      // from it by blanks, tabs and hyphens alone. So two B-SURNAME tokens in "Van Damme" form one
      // span, while in "Damme, Peeters" a second B- after the comma starts a new one.
      if (open.entity_type == type && !line_break &&
          (s1 == open.end || inside || (s1 > open.end && gap_only(piece, open.end, s1, " \t-")))) {
        open.token_count += 1;
        open.score_sum += v.token_score;
        open.end = e1;
        continue;
      }
    }
    spans.push_back(RawBioSpan{std::string(type), s1, e1, 1, v.token_score});
    is_open = true;
  }
  return spans;
}

// Merges a given name and a surname, in either order, into one PERSON_NAME: "Jean" at 0 to 4 and
// "Dupont" at 5 to 11 become 0 to 11. The merged type is no longer a name part, so it takes in no
// further span.
std::vector<RawBioSpan> join_names(std::string_view piece, std::vector<RawBioSpan> spans) {
  std::vector<RawBioSpan> joined;
  for (RawBioSpan& r : spans) {
    if (!joined.empty()) {
      RawBioSpan& p = joined.back();
      // The order of tests matters: `r.start >= p.end` comes before the unsigned subtraction,
      // which would wrap otherwise, and the size check comes before `gap_only` indexes the piece.
      if (is_name_part(p.entity_type) && is_name_part(r.entity_type) && r.start >= p.end && r.start - p.end < 4 &&
          r.start <= piece.size() && gap_only(piece, p.end, r.start, " -")) {
        p.entity_type = "PERSON_NAME";
        p.end = r.end;
        p.token_count += r.token_count;
        p.score_sum += r.score_sum;
        continue;
      }
    }
    joined.push_back(std::move(r));
  }
  return joined;
}

bool trims_at_start(char32_t cp) {
  return text::is_white_space(cp) || cp == U'"' || cp == U'(' || cp == U',' || cp == U':' || cp == U';' ||
         cp == U'[';
}

// Differs from the start set in taking closing brackets and the full stop, so "(Dupont)." is cut
// down to "Dupont".
bool trims_at_end(char32_t cp) {
  return text::is_white_space(cp) || cp == U'"' || cp == U')' || cp == U',' || cp == U'.' || cp == U':' ||
         cp == U';' || cp == U']';
}

}  // namespace

std::vector<RawCandidate> decode_token_labels(std::string_view piece, std::uint64_t piece_offset,
                                              const TokenLogits& tokens, std::span<const std::string> label_table,
                                              float threshold, const CalendarDate& reference_date) {
  std::vector<RawCandidate> out;
  if (tokens.labels_per_token == 0) return out;
  for (const RawBioSpan& span : join_names(piece, build_spans(piece, tokens, label_table, threshold))) {
    std::uint64_t st = text::floor_char_boundary(piece, std::min<std::uint64_t>(span.start, piece.size()));
    std::uint64_t en = text::ceil_char_boundary(piece, std::min<std::uint64_t>(span.end, piece.size()));
    if (st >= en) continue;
    while (st < en) {
      const auto d = text::decode_utf8(piece, st);
      if (!trims_at_start(d.cp)) break;
      st += d.size;
    }
    while (en > st) {
      const auto d = text::decode_utf8_before(piece, en);
      if (!trims_at_end(d.cp)) break;
      en -= d.size;
    }
    // The length is in bytes, so a lone ASCII character is dropped.
    if (en - st < 2) continue;
    // A span that begins or ends inside a word is dropped whole rather than widened; the check
    // runs after trimming, on the final edges.
    if (st > 0 && is_alphanumeric(text::decode_utf8_before(piece, st).cp)) continue;
    if (en < piece.size() && is_alphanumeric(text::decode_utf8(piece, en).cp)) continue;

    const KindRow* row = find_kind(span.entity_type);
    // Types without a row in the label map yield no candidate.
    if (!row) continue;
    const std::string_view surface = piece.substr(st, en - st);
    RawCandidate c;
    c.kind = row->type == "COMPANY_NAME" ? organization_kind(surface) : row->kind;
    c.risk = row->risk;
    // Each span starts with one token, so the divisor is never zero. The mean may lie below
    // `threshold` when glued pieces scored low; the candidate is still returned.
    float confidence = span.score_sum / static_cast<float>(span.token_count);
    if (confidence < 0.0f) confidence = 0.0f;
    if (confidence > 1.0f) confidence = 1.0f;
    c.confidence = confidence;
    if (c.kind == EntityKind::DobAge) {
      // A birth date that fits none of the layouts stays a candidate, only without an age bracket.
      if (auto date = parse_loose_date(surface)) c.replacement = format_age_bracket(*date, reference_date);
    }
    // Offsets were relative to the piece until here: with a piece at 100, a span at 4 to 10 is
    // reported as 104 to 110.
    c.start = piece_offset + st;
    c.end = piece_offset + en;
    c.pinned = false;
    c.source = SpanSource::Pass2;
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace quorvel::core::pass2::nym_onnx
