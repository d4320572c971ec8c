/*
 * Checks how overlapping candidates are reduced to a sorted list without overlaps.
 * merge_candidates drops every loser whole, while merge_keeping_coverage also keeps the parts of a
 * loser that no winner covers. Fixed cases pin the ranking, the tie-breaks and the pack-specific
 * tests that discard marks and laboratory values. Two randomised tests then compare the pick with
 * a plain reference and check that widening followed by a second merge uncovers no text.
 */
#include <quorvel/core/merger.hpp>

#include "scrub_test_support.hpp"

#include <gtest/gtest.h>

#include <random>

namespace quorvel::core {
namespace {

using namespace testing;

// Keeps the order of the result, so comparing these pairs checks the sorting as well as the
// extents.
std::vector<std::pair<std::uint64_t, std::uint64_t>> extents(const std::vector<RawCandidate>& cs) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const auto& c : cs) out.emplace_back(c.start, c.end);
  return out;
}

TEST(Merger, PriorityDecidesOverlaps) {
  const std::string text = "NISS 85.07.30-033.28 mail a@b.be";
  auto niss = over(text, "85.07.30-033.28", EntityKind::Niss);
  // Covers the whole NISS, is longer and has confidence 0.99, yet must lose: rank is compared
  // before confidence and length.
  auto wide_neural = candidate(EntityKind::OtherPii, 0, niss.end, SpanSource::Pass2, 0.99f);
  // Overlaps the NISS only in part, from 2 bytes inside it to 3 bytes past its end. The NISS still
  // disappears entirely, because this merge does not trim losers.
  auto manual = candidate(EntityKind::OtherPii, niss.start + 2, niss.end + 3, SpanSource::Manual);
  auto rule_mail = over(text, "a@b.be", EntityKind::Email);
  auto neural_mail = over(text, "a@b.be", EntityKind::Email, SpanSource::Pass2);

  auto out = merger::merge_candidates(text, nullptr, {wide_neural, niss, neural_mail, rule_mail});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, EntityKind::Niss);
  EXPECT_EQ(out[1].source, SpanSource::Pass1);

  out = merger::merge_candidates(text, nullptr, {niss, manual});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].source, SpanSource::Manual);
}

TEST(Merger, TieBreaksAmongNeuralCandidates) {
  using C = RawCandidate;
  // Kind and source stay fixed so that all candidates share one rank and only risk, confidence,
  // length and position can decide.
  auto n = [](std::uint64_t s, std::uint64_t e, float conf, RiskTier risk = RiskTier::Direct) {
    C c = candidate(EntityKind::PersonName, s, e, SpanSource::Pass2, conf);
    c.risk = risk;
    return c;
  };
  struct Case {
    const char* what;
    C a, b;
    std::pair<std::uint64_t, std::uint64_t> winner;
  };
  // Each row makes the earlier criteria equal, or sets them against the later ones. In the first,
  // 0.9 over 3 bytes beats 0.8 over 9; in the last, NaN settles nothing, so 8 bytes beat 3. Except
  // in the first row the winner is listed second, so input order cannot explain the result.
  const Case cases[] = {
      {"confidence beats length", n(0, 3, 0.9f), n(0, 9, 0.8f), {0, 3}},
      {"direct beats indirect", n(0, 3, 0.5f, RiskTier::Indirect), n(2, 4, 0.5f), {2, 4}},
      {"longer at equal confidence", n(0, 3, 0.8f), n(1, 9, 0.8f), {1, 9}},
      {"earlier at equal length", n(4, 8, 0.8f), n(2, 6, 0.8f), {2, 6}},
      {"NaN confidence counts as equal", n(0, 3, std::numeric_limits<float>::quiet_NaN()), n(1, 9, 0.1f), {1, 9}},
  };
  for (const auto& c : cases) {
    auto out = merger::merge_candidates(std::nullopt, nullptr, {c.a, c.b});
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(std::make_pair(out[0].start, out[0].end), c.winner) << c.what;
  }
  // Fully equal candidates: the first in the list wins.
  C first = n(0, 4, 0.7f), second = n(0, 4, 0.7f);
  // The label takes no part in the ranking; it only shows which of the two survived.
  first.label = "first";
  auto out = merger::merge_candidates(std::nullopt, nullptr, {first, second});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].label, "first");
}

TEST(Merger, TouchingSurviveEmptyDropped) {
  // Ends are exclusive, so 0 to 5 and 5 to 9 share no byte and both stay. The empty manual span at
  // 3 has to go before the pick: with its top rank it would otherwise count as overlapping 0 to 5
  // and push the phone out.
  auto out = merger::merge_candidates(
      std::nullopt, nullptr,
      {candidate(EntityKind::Phone, 5, 9), candidate(EntityKind::Phone, 0, 5),
       candidate(EntityKind::OtherPii, 3, 3, SpanSource::Manual), candidate(EntityKind::OtherPii, 7, 6)});
  EXPECT_EQ(extents(out), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 5}, {5, 9}}));
  out = merger::merge_candidates(std::nullopt, nullptr,
                                 {candidate(EntityKind::Phone, 0, 5), candidate(EntityKind::Phone, 4, 9)});
  EXPECT_EQ(out.size(), 1u);
}

// The ordered-set pick must keep exactly what the pairwise test over all kept
// candidates keeps.
TEST(Merger, GreedyPickAgreesWithPairwiseTest) {
  // The fixed seed repeats the same draws on each run, so a failing round can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<RawCandidate> cs;
    for (int i = 0; i < 60; ++i) {
      // Sixty spans of 1 to 25 bytes starting within 200 bytes collide often, which exercises the
      // overlap test.
      std::uint64_t s = rng() % 200, len = 1 + rng() % 25;
      // Confidence takes only the values 0, 0.25, 0.5 and 0.75. These are exact in a float and
      // repeat often, so the later tie-breaks are reached too.
      cs.push_back(candidate(static_cast<EntityKind>(rng() % kEntityKindCount), s, s + len,
                             static_cast<SpanSource>(rng() % 3), static_cast<float>(rng() % 4) / 4.0f));
    }
    auto got = merger::merge_candidates(std::nullopt, nullptr, cs);

    std::vector<RawCandidate> sorted = cs;
    // Restates the merger's ranking, so a change of priority there has to be made here as well.
    // Source is tested before kind: a NISS found by the neural pass ranks 1, not 4.
    auto rank = [](const RawCandidate& c) {
      if (c.source == SpanSource::Manual) return 5;
      if (c.source == SpanSource::Pass2) return 1;
      if (c.kind == EntityKind::Niss) return 4;
      return is_structured_kind(c.kind) ? 3 : 2;
    };
    // The sort must be stable, because fully equal candidates are decided by input order. The
    // plain comparison of confidences is enough as the draws contain no NaN.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const RawCandidate& a, const RawCandidate& b) {
      if (rank(a) != rank(b)) return rank(a) > rank(b);
      if (a.risk != b.risk) return a.risk == RiskTier::Direct;
      if (a.confidence != b.confidence) return a.confidence > b.confidence;
      if (a.end - a.start != b.end - b.start) return a.end - a.start > b.end - b.start;
      return a.start < b.start;
    });
    std::vector<RawCandidate> want;
    for (const auto& c : sorted) {
      bool clash = false;
      // Compares with kept candidates only, so one that has already lost cannot block another.
      // With exclusive ends, 0 to 5 and 5 to 9 do not clash.
      for (const auto& k : want) clash = clash || (c.start < k.end && k.start < c.end);
      if (!clash) want.push_back(c);
    }
    // Returns from priority order to text order, the order in which the merger delivers its
    // result.
    std::stable_sort(want.begin(), want.end(),
                     [](const auto& a, const auto& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
    EXPECT_EQ(got, want) << "round " << round;
  }
}

struct FalsePositiveCase {
  std::string text;     // the span is the part before "|"
  bool dropped;
};

// Neural candidates over the text before "|", with the rest as what follows.
void check_false_positives(const packs::MergedPackConfig& cfg, const std::vector<FalsePositiveCase>& cases) {
  for (const auto& c : cases) {
    // Each row needs its bar, even with nothing after it as in "B+|", because the bar's position
    // is the end of the span.
    const std::size_t bar = c.text.find('|');
    // Taking the bar out joins the two parts again: "15| / 20" becomes "15 / 20" with the span
    // over bytes 0 to 2.
    const std::string text = c.text.substr(0, bar) + c.text.substr(bar + 1);
    auto cand = candidate(EntityKind::OtherPii, 0, bar, SpanSource::Pass2, 0.9f);
    // A lone candidate has nothing to lose against, so an empty result can only come from the
    // false-positive tests.
    auto out = merger::merge_candidates(text, &cfg, {cand});
    EXPECT_EQ(out.empty(), c.dropped) << c.text;
  }
}

// A mark counts as one when the span holds it whole or when the text after the span completes it,
// as in "15| / 20". A bare number followed by "points" stays a candidate, and so does "2023-25",
// whose second year is shortened.
TEST(Merger, SchoolMarksAreNotIdentifiers) {
  check_false_positives(pack("school"), {
                                            {"15/20|", true},
                                            {"15 sur 20|", true},
                                            {"85 %|", true},
                                            {"B+|", true},
                                            {"A*|", true},
                                            {"GPA: 3.7|", true},
                                            {"CEFR B2|", true},
                                            {"Grade 10|", true},
                                            {"3rd Year|", true},
                                            {"IELTS 7.5|", true},
                                            {"2023-2024|", true},
                                            {"Schooljaar 2023 \u2013 2024|", true},
                                            {"(15)|", false},
                                            {"15| / 20", true},
                                            {"15| %", true},
                                            {"15| points", false},
                                            {"2023-25|", false},
                                            {"Marie Claes|", false},
                                        });
}

// The unit is looked for after the span and may be split by its end, as in "mg|/dL". It has to end
// there: "U/Liter" does not count as "U/L", while a percent sign counts whatever follows it.
TEST(Merger, LaboratoryValuesAreNotIdentifiers) {
  check_false_positives(pack("medical", "be-gp"), {
                                                      {"CRP 5| U/L", true},
                                                      {"HB 12,5| g/dL", true},
                                                      {"Creat 1.1 mg|/dL", true},
                                                      {"GFR 60| mL/min/1.73", false},
                                                      {"CRP 5| mg/L", false},
                                                      {"CRP 5|%x", true},
                                                      {"CRP 5| U/Liter", false},
                                                      {"Creat 1.1 mg| dL", false},
                                                  });
}

TEST(Merger, FalsePositiveTestsNeedTheirPackAndANeuralGuess) {
  // The school table above drops this very text, so each survival below is due to the one
  // condition that was changed.
  const std::string text = "15/20";
  auto neural = candidate(EntityKind::OtherPii, 0, 5, SpanSource::Pass2);
  auto rule = candidate(EntityKind::OtherPii, 0, 5, SpanSource::Pass1);
  auto pinned = neural;
  pinned.pinned = true;
  // Comes from the neural pass like the dropped candidate; its kind alone exempts it.
  auto structured = candidate(EntityKind::StudentId, 0, 5, SpanSource::Pass2);
  const auto school = pack("school");
  const auto general = pack("general");
  EXPECT_EQ(merger::merge_candidates(text, &general, {neural}).size(), 1u);
  EXPECT_EQ(merger::merge_candidates(std::nullopt, &school, {neural}).size(), 1u);
  for (const auto& c : {rule, pinned, structured}) EXPECT_EQ(merger::merge_candidates(text, &school, {c}).size(), 1u);
}

TEST(Merger, ClinicalUnitBoundary) {
  struct Case {
    std::string_view text;
    bool unit;
  };
  // Leading white space is skipped. After the unit a full stop is accepted, but a letter, a digit
  // or a further slash is not, so "mL/min/1.73" fails although it begins with "mL/min".
  const Case cases[] = {{" \tU/L", true},   {"mg/dL.", true},     {"%abc", true},  {"mmol/Lx", false},
                        {"\u00b5mol/L", true}, {"mL/min/1.73", false}, {"U/L2", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(merger::starts_with_clinical_unit(c.text), c.unit) << c.text;
}

TEST(Merger, WidenedWinnerLeavesTheLoserItsOwnBytes) {
  // "Marie" was widened over " van den Bosch" and now overlaps a neural
  // "Bosch Janssens": the loser keeps "Janssens".
  const std::string text = "Marie van den Bosch Janssens vient";
  auto person = candidate(EntityKind::PersonName, 0, find(text, "Bosch").end);
  // Spans bytes 14 to 28, while the person ends at 19. The remainder from 19 starts with a space,
  // which is trimmed, leaving "Janssens" at 20 to 28 with the loser's own kind and source.
  auto neural = over(text, "Bosch Janssens", EntityKind::PersonName, SpanSource::Pass2, 0.8f);
  auto out = merger::merge_keeping_coverage(text, nullptr, {person, neural});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(slice(text, out[0].start, out[0].end), "Marie van den Bosch");
  EXPECT_EQ(slice(text, out[1].start, out[1].end), "Janssens");
  EXPECT_EQ(out[1].source, SpanSource::Pass2);
  EXPECT_EQ(out[1].kind, EntityKind::PersonName);

  // A loser sticking out on both sides keeps both ends; one inside vanishes.
  auto inner = candidate(EntityKind::Address, 8, 12);
  auto around = candidate(EntityKind::OtherPii, 2, 20, SpanSource::Pass2);
  out = merger::merge_keeping_coverage(text, nullptr, {inner, around, candidate(EntityKind::OtherPii, 9, 10, SpanSource::Pass2)});
  // The right-hand remainder runs from 12 to 20, but byte 19 is a space, so the piece ends at 19.
  // The span from 9 to 10 lies wholly inside the winner and leaves nothing.
  EXPECT_EQ(extents(out), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{2, 8}, {8, 12}, {12, 19}}));
}

// Widening kept candidates (as the extent repairs do) and merging again must
// leave every byte that was covered before covered afterwards, white space
// at the cut ends aside.
TEST(Merger, SecondMergeKeepsEveryCoveredByte) {
  std::mt19937 rng(11);
  std::string text;
  for (int i = 0; i < 400; ++i) text += (rng() % 5 == 0) ? ' ' : static_cast<char>('a' + rng() % 26);
  for (int round = 0; round < 100; ++round) {
    std::vector<RawCandidate> first;
    for (int i = 0; i < 40; ++i) {
      // The largest possible end is 379 + 15 = 394, which stays inside the 400 bytes and so inside
      // the coverage vectors.
      std::uint64_t s = rng() % 380, len = 1 + rng() % 15;
      first.push_back(candidate(static_cast<EntityKind>(rng() % kEntityKindCount), s, s + len,
                                static_cast<SpanSource>(rng() % 3), static_cast<float>(rng() % 4) / 4.0f));
    }
    auto merged = merger::merge_candidates(text, nullptr, first);
    // Has to be recorded before the widening below, since only bytes covered at this point are
    // promised to stay covered.
    std::vector<bool> before(text.size(), false);
    for (const auto& c : merged)
      for (auto b = c.start; b < c.end; ++b) before[b] = true;
    for (auto& c : merged) {
      // Offsets are unsigned, so the step back is capped at the start itself: from 4, a draw of 11
      // leads to 0 instead of wrapping round.
      if (rng() % 3 == 0) c.start -= std::min<std::uint64_t>(c.start, rng() % 12);
      if (rng() % 3 == 0) c.end = std::min<std::uint64_t>(text.size(), c.end + rng() % 12);
    }
    auto second = merger::merge_keeping_coverage(text, nullptr, merged);
    std::vector<bool> after(text.size(), false);
    for (std::size_t i = 0; i < second.size(); ++i) {
      if (i > 0) {
        // Neighbours may touch but not overlap, and this also proves the result is sorted.
        ASSERT_LE(second[i - 1].end, second[i].start);
      }
      for (auto b = second[i].start; b < second[i].end; ++b) after[b] = true;
    }
    for (std::size_t b = 0; b < text.size(); ++b) {
      // Spaces are exempt because a remainder loses the white space at its ends when it is cut.
      if (before[b] && text[b] != ' ') {
        ASSERT_TRUE(after[b]) << "round " << round << " byte " << b;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel::core
