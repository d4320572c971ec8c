#include "pass2/token_decoding.hpp"

#include <quorvel/core/pass2/nym_onnx.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorvel::core::pass2::nym_onnx {
namespace {

const std::vector<std::string> kLabels = {"O",         "B-GIVEN_NAME",    "I-GIVEN_NAME", "B-SURNAME",
                                          "I-SURNAME", "B-COMPANY_NAME",  "I-COMPANY_NAME", "B-DATE_OF_BIRTH",
                                          "B-DATE",    "B-AGE",           "B-",           "X-SURNAME"};
constexpr std::size_t L = 12;

struct Tok {
  std::string_view word;  // found in the piece after the previous token; empty = special token
  std::size_t label;
  float strength = 6.0f;
};

// One-hot logits: `strength` on the label, 0 elsewhere.
std::vector<RawCandidate> decode(std::string_view piece, const std::vector<Tok>& toks, float threshold = 0.35f,
                                 std::uint64_t offset = 0, CalendarDate ref = {2024, 5, 2}) {
  std::vector<std::pair<std::size_t, std::size_t>> offsets;
  std::vector<float> logits;
  std::size_t from = 0;
  for (const Tok& t : toks) {
    if (t.word.empty()) {
      offsets.emplace_back(0, 0);
    } else {
      const std::size_t at = piece.find(t.word, from);
      EXPECT_NE(at, std::string_view::npos) << t.word;
      offsets.emplace_back(at, at + t.word.size());
      from = at + t.word.size();
    }
    for (std::size_t j = 0; j < L; ++j) logits.push_back(j == t.label ? t.strength : 0.0f);
  }
  return decode_token_labels(piece, offset, {offsets, logits, L}, kLabels, threshold, ref);
}

std::string surface(std::string_view piece, const RawCandidate& c, std::uint64_t offset = 0) {
  return std::string(piece.substr(c.start - offset, c.end - c.start));
}

// 1 - P(outside): the score of a one-hot token of this strength over 12 labels.
float one_hot_score(float strength) { return 1.0f - 1.0f / (std::exp(strength) + 11.0f); }

TEST(TokenDecoding, GivenNameAndSurnameJoinIntoOnePersonWithTheMeanScore) {
  const std::string piece = "Vu Jean Dupont.";
  auto found = decode(piece, {{"", 0}, {"Vu", 0}, {"Jean", 1}, {"Dupont", 3, 4.0f}, {".", 0}, {"", 0}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(surface(piece, found[0]), "Jean Dupont");
  EXPECT_EQ(found[0].kind, EntityKind::PersonName);
  EXPECT_EQ(found[0].risk, RiskTier::Direct);
  EXPECT_EQ(found[0].source, SpanSource::Pass2);
  EXPECT_FALSE(found[0].pinned);
  EXPECT_FALSE(found[0].label);
  EXPECT_FLOAT_EQ(found[0].confidence, (one_hot_score(6.0f) + one_hot_score(4.0f)) / 2.0f);
}

// A word's later pieces join its span but count in its mean score with their
// own entity score: a word that looks like an entity only by its first piece
// gets a low confidence, which the pack's thresholds then drop.
TEST(TokenDecoding, LaterPiecesOfAWordCountInTheMeanScore) {
  const std::string piece = "vu Pantoprazol.";
  auto found = decode(piece, {{"vu", 0}, {"Pan", 5}, {"to", 0}, {"pra", 0}, {"zol", 0}, {".", 0}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(surface(piece, found[0]), "Pantoprazol");
  const float outside_entity_score = 11.0f / (std::exp(6.0f) + 11.0f);
  EXPECT_NEAR(found[0].confidence, (one_hot_score(6.0f) + 3.0f * outside_entity_score) / 4.0f, 1e-5f);
  EXPECT_LT(found[0].confidence, 0.35f);
}

TEST(TokenDecoding, SpansFromBAndIPrefixesAndTheGapBetweenTokens) {
  struct Case {
    std::string piece;
    std::vector<Tok> toks;
    std::vector<std::string> spans;
  } cases[] = {
      {"Dupont", {{"Dup", 3}, {"ont", 4}}, {"Dupont"}},
      {"Dupont, Martin", {{"Dupont", 3}, {",", 0}, {"Martin", 3}}, {"Dupont", "Martin"}},
      // A comma inside the gap splits same-type B- tokens even without an O token.
      {"Dupont, Martin", {{"Dupont", 3}, {"Martin", 3}}, {"Dupont", "Martin"}},
      {"Dupont - Martin", {{"Dupont", 3}, {"Martin", 3}}, {"Dupont - Martin"}},
      // I- continues whatever the gap, but not across a line break.
      {"Dupont, Martin", {{"Dupont", 3}, {"Martin", 4}}, {"Dupont, Martin"}},
      {"Dupont\nMartin", {{"Dupont", 3}, {"Martin", 4}}, {"Dupont", "Martin"}},
      {"Acme Corp\n\nBruxelles", {{"Acme", 5}, {"Corp", 6}, {"Bruxelles", 6}}, {"Acme Corp", "Bruxelles"}},
      // A special token closes the span.
      {"Acme Corp", {{"Acme", 5}, {"", 0}, {"Corp", 6}}, {"Acme", "Corp"}},
      // Given name and surname 4 bytes apart, or with a tab between, stay apart.
      {"Jean -  Dupont", {{"Jean", 1}, {"Dupont", 3}}, {"Jean", "Dupont"}},
      {"Jean\tDupont", {{"Jean", 1}, {"Dupont", 3}}, {"Jean", "Dupont"}},
      {"Jean-Dupont", {{"Jean", 1}, {"Dupont", 3}}, {"Jean-Dupont"}},
      // A joined name takes a third part as a span of its own.
      {"Jean Dupont Marie", {{"Jean", 1}, {"Dupont", 3}, {"Marie", 1}}, {"Jean Dupont", "Marie"}},
      // Trimming, length and the alphanumeric neighbours.
      {"(Dupont), vu", {{"(Dupont),", 3}}, {"Dupont"}},
      {"a D b", {{"D", 3}}, {}},
      {"Dupontel", {{"Dupo", 3}}, {}},
      // The pieces of a word follow its first piece, whatever their own labels.
      {"vu Lefebvre, lu", {{"vu", 0}, {"Le", 3}, {"fe", 4}, {"b", 0}, {"vre", 5}, {",", 0}, {"lu", 0}}, {"Lefebvre"}},
      {"vu Lefebvre", {{"vu", 0}, {"Lefe", 0}, {"bvre", 3}}, {}},
      // Labels that are not B-/I- of a known type.
      {"Dupont", {{"Dupont", 9}}, {}},   // AGE
      {"Dupont", {{"Dupont", 10}}, {}},  // "B-"
      {"Dupont", {{"Dupont", 11}}, {}},  // "X-SURNAME"
  };
  for (const Case& c : cases) {
    auto found = decode(c.piece, c.toks);
    std::vector<std::string> spans;
    for (const auto& f : found) spans.push_back(surface(c.piece, f));
    EXPECT_EQ(spans, c.spans) << c.piece;
  }
}

TEST(TokenDecoding, CompanyNamesAndDates) {
  struct Case {
    std::string piece;
    std::vector<Tok> toks;
    EntityKind kind;
    std::optional<std::string> replacement;
  } cases[] = {
      {"CHU Liège", {{"CHU", 5}, {"Liège", 6}}, EntityKind::Hospital, std::nullopt},
      {"CHU", {{"CHU", 5}}, EntityKind::Employer, std::nullopt},
      {"Boulangerie Paul", {{"Boulangerie", 5}, {"Paul", 6}}, EntityKind::Employer, std::nullopt},
      {"Labo Medisch", {{"Labo", 5}, {"Medisch", 6}}, EntityKind::Hospital, std::nullopt},
      {"03/05/1990", {{"03/05/1990", 7}}, EntityKind::DobAge, "[AGE: early 30s]"},
      {"3 mai 1990", {{"3 mai 1990", 7}}, EntityKind::DobAge, std::nullopt},
      {"12/03/2024", {{"12/03/2024", 8}}, EntityKind::ClinicalDate, std::nullopt},
  };
  for (const Case& c : cases) {
    auto found = decode(c.piece, c.toks);
    ASSERT_EQ(found.size(), 1u) << c.piece;
    EXPECT_EQ(found[0].kind, c.kind) << c.piece;
    EXPECT_EQ(found[0].risk, RiskTier::Indirect) << c.piece;
    EXPECT_EQ(found[0].replacement, c.replacement) << c.piece;
  }
}

TEST(TokenDecoding, TokenAtExactlyTheThresholdCounts) {
  // Two equal logits over two labels: the entity score is exactly 0.5.
  const std::string piece = "Dupont";
  const std::vector<std::pair<std::size_t, std::size_t>> offsets = {{0, 6}};
  const std::vector<float> logits = {0.0f, 0.0f};
  const std::vector<std::string> labels = {"O", "B-SURNAME"};
  EXPECT_EQ(decode_token_labels(piece, 0, {offsets, logits, 2}, labels, 0.5f, {2024, 1, 1}).size(), 1u);
  EXPECT_TRUE(decode_token_labels(piece, 0, {offsets, logits, 2}, labels, 0.5001f, {2024, 1, 1}).empty());
}

TEST(TokenDecoding, WinnerOutsideTheLabelTableAndNanLogits) {
  const std::string piece = "Dupont";
  const std::vector<std::pair<std::size_t, std::size_t>> offsets = {{0, 6}};
  // Three logits per token but a table of two labels: the winner (id 2) has no name.
  const std::vector<float> logits = {0.0f, 0.0f, 9.0f};
  const std::vector<std::string> labels = {"O", "B-SURNAME"};
  EXPECT_TRUE(decode_token_labels(piece, 0, {offsets, logits, 3}, labels, 0.35f, {2024, 1, 1}).empty());
  // A NaN logit is passed over when taking the largest; nothing crashes.
  const std::vector<float> with_nan = {0.0f, NAN, 9.0f};
  EXPECT_NO_FATAL_FAILURE(decode_token_labels(piece, 0, {offsets, with_nan, 3}, labels, 0.35f, {2024, 1, 1}));
}

TEST(TokenDecoding, OffsetsAreShiftedByThePieceOffsetAndClampedToThePiece) {
  const std::string piece = "vu Dupont";
  auto found = decode(piece, {{"Dupont", 3}}, 0.35f, 1000);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].start, 1003u);
  EXPECT_EQ(found[0].end, 1009u);

  // A token that reaches past the piece, and one that starts inside "é".
  const std::string accented = "vu Élodie";
  const std::vector<std::pair<std::size_t, std::size_t>> offsets = {{4, 50}};
  const std::vector<float> logits = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0};
  auto clamped = decode_token_labels(accented, 0, {offsets, logits, L}, kLabels, 0.35f, {2024, 1, 1});
  ASSERT_EQ(clamped.size(), 1u);
  EXPECT_EQ(clamped[0].start, 3u);
  EXPECT_EQ(clamped[0].end, accented.size());
}

TEST(LooseDate, FourLayoutsOverTheWholeTrimmedText) {
  EXPECT_EQ(parse_loose_date(" 03/05/1990 "), (CalendarDate{1990, 5, 3}));
  EXPECT_EQ(parse_loose_date("3-5-1990"), (CalendarDate{1990, 5, 3}));
  EXPECT_EQ(parse_loose_date("3.5.1990"), (CalendarDate{1990, 5, 3}));
  EXPECT_EQ(parse_loose_date("1990-05-03"), (CalendarDate{1990, 5, 3}));
  EXPECT_FALSE(parse_loose_date("31/02/2020"));
  EXPECT_FALSE(parse_loose_date("March 1980"));
  EXPECT_FALSE(parse_loose_date("03/05/1990 x"));
}

TEST(PieceSplitting, CutsPreferABlankLineThenALineEndThenWhiteSpace) {
  auto filled = [](std::size_t n) { return std::string(n, 'a'); };
  struct Case {
    std::string name;
    std::string text;
    std::uint64_t first_end;
  } cases[] = {
      {"blank line in the last quarter", filled(900) + "\n\n" + filled(1098), 902},
      {"blank line too early, a line end later", filled(500) + "\n\n" + filled(198) + "\n" + filled(1299), 701},
      {"no-break space", filled(1050) + "\xC2\xA0" + filled(948), 1052},
      {"no white space: the cut passes a straddling character", filled(1099) + "\xC3\xA9" + filled(899), 1101},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.text.size(), 2000u) << c.name;
    auto pieces = split_into_pieces(c.text, 1100);
    ASSERT_GE(pieces.size(), 2u) << c.name;
    EXPECT_EQ(pieces[0], (std::pair<std::uint64_t, std::uint64_t>{0, c.first_end})) << c.name;
    EXPECT_EQ(pieces[1].first, c.first_end) << c.name;
    EXPECT_EQ(pieces.back().second, 2000u) << c.name;
  }
}

TEST(PieceSplitting, LengthsAroundTheLimitAndBlankTexts) {
  EXPECT_EQ(split_into_pieces(std::string(1100, 'a'), 1100).size(), 1u);
  EXPECT_EQ(split_into_pieces(std::string(1101, 'a'), 1100).size(), 2u);
  EXPECT_TRUE(split_into_pieces(" \n\t\n ", 1100).empty());
  EXPECT_TRUE(split_into_pieces("", 1100).empty());
  // A blank piece inside a text is still a piece: pieces cover the whole text.
  const std::string text = "a" + std::string(300, ' ') + "b";
  auto pieces = split_into_pieces(text, 100);
  std::uint64_t at = 0;
  for (auto [s, e] : pieces) {
    EXPECT_EQ(s, at);
    EXPECT_LT(s, e);
    at = e;
  }
  EXPECT_EQ(at, text.size());
  // 0 makes progress too: one byte at a time.
  EXPECT_EQ(split_into_pieces("abc def", 0).size(), 7u);
}

}  // namespace
}  // namespace quorvel::core::pass2::nym_onnx
