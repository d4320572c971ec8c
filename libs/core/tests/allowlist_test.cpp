/*
 * Checks which candidates the allowlist throws out and which it must leave alone. The tests build
 * on each other: whether a string names a medical eponym, how a byte range widens to whole words,
 * and then the filter, whose results depend on that widening coming before the eponym lookup. The
 * filter rows vary kind, source, pinning and pack over a few fixed texts. Spans are byte offsets
 * with an exclusive end.
 */
#include <quorvel/core/allowlist.hpp>

#include "scrub_test_support.hpp"

#include <gtest/gtest.h>

namespace quorvel::core {
namespace {

using namespace testing;

// An eponym may stand among other words, but must itself be a whole word: "Dr. Parkinson" passes
// and "Parkinsonism" does not. Letter case, also outside ASCII, the form of the apostrophe and
// outer white space make no difference.
TEST(Allowlist, EponymTest) {
  struct Case {
    std::string_view text;
    bool eponym;
  };
  const Case cases[] = {
      {"Parkinson", true},
      {"  Maladie de Parkinson ", true},
      {"Crohn's", true},
      {"Crohn\u2019s", true},
      {"SJ\u00d6GREN", true},
      {"syndrome de Guillain-Barr\u00e9", true},
      {"De Quervain", true},
      {"Ramsay Hunt", true},
      {"Dr. Parkinson", true},
      {"Dr. Parkes", false},
      {"Li", false},
      {"Wolff-Parkinson-White", true},
      {"Parkinsonism", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(allowlist::is_medical_eponym(c.text), c.eponym) << c.text;
}

TEST(Allowlist, ExpandToWordBounds) {
  const std::string_view hodgkin = "Non-Hodgkin";
  auto r = find(hodgkin, "Hodgkin");
  // A hyphen does not end a word here, so the range 4 to 11 widens back to byte 0.
  EXPECT_EQ(allowlist::expand_to_word_bounds(hodgkin, r.start, r.end), "Non-Hodgkin");
  EXPECT_EQ(allowlist::expand_to_word_bounds("abc def", 1, 2), "abc");
  EXPECT_EQ(allowlist::expand_to_word_bounds("abc def", 50, 60), "def");  // clamped, then widened back
  // A start inside a two-byte letter moves to its first byte.
  EXPECT_EQ(allowlist::expand_to_word_bounds("\u00e9t\u00e9 x", 1, 2), "\u00e9t\u00e9");
}

TEST(Allowlist, FilterByPackAndKind) {
  const std::string text = "Parkinson; Glasgow; Wilson; Parkinsonien; IBAN BE00; ACME";
  const auto medical = pack("medical", "be-gp");
  const auto general = pack("general");

  struct Case {
    const char* what;
    RawCandidate c;
    const packs::MergedPackConfig* config;
    bool keep;
  };
  auto pinned = over(text, "Wilson", EntityKind::PatientName);
  pinned.pinned = true;
  auto manual = over(text, "Wilson", EntityKind::PersonName, SpanSource::Manual);
  // Covers only "Parkin", bytes 0 to 6, so it can be dropped only if the filter widens it to the
  // full word before the lookup.
  auto parkin = candidate(EntityKind::PersonName, find(text, "Parkinson").start, find(text, "Parkinson").start + 6,
                          SpanSource::Pass2);
  // Inside one long word the widening reaches far; it is an eponym only
  // when the whole word is one.
  const std::string long_word = std::string(40, 'x') + "Parkinson";
  const std::string long_tail = "Parkinson" + std::string(40, 'x');
  const std::string hyphenated = "Wolff-Parkinson-White";
  // Keeps each candidate beside its own text, since the offsets mean nothing against another
  // string.
  auto inside = [](const std::string& t, std::uint64_t s, std::uint64_t e) {
    return std::pair<std::string, RawCandidate>{t, candidate(EntityKind::PersonName, s, e, SpanSource::Pass2)};
  };
  const std::pair<std::string, RawCandidate> long_cases[] = {
      inside(long_word, 40, 46), inside(long_word, 0, 3), inside(long_tail, 0, 6), inside(long_tail, 40, 45)};
  for (const auto& [t, c] : long_cases) {
    EXPECT_EQ(allowlist::filter_allowlist(t, &medical, true, {c}).size(), 1u) << t << " " << c.start;
  }
  // Bytes 6 to 12 are "Parkin"; widening crosses both hyphens and reaches the compound that
  // EponymTest accepts as a whole.
  EXPECT_TRUE(allowlist::filter_allowlist(hyphenated, &medical, true, {inside(hyphenated, 6, 12).second}).empty());
  // "x Parkin" reaches back into a long word and on to the end of Parkinson.
  const std::string spaced = std::string(40, 'x') + " Parkinson";
  // The long word does not save the span: one eponym among the words it widens to is enough to
  // drop it.
  EXPECT_TRUE(allowlist::filter_allowlist(spaced, &medical, true, {inside(spaced, 39, 47).second}).empty());

  const Case cases[] = {
      {"person over an eponym, medical pack", over(text, "Parkinson", EntityKind::PersonName, SpanSource::Pass2),
       &medical, false},
      {"same under the general pack", over(text, "Parkinson", EntityKind::PersonName, SpanSource::Pass2), &general,
       true},
      {"part of an eponym word", parkin, &medical, false},
      {"hospital is not an eponym kind", over(text, "Glasgow", EntityKind::Hospital), &medical, true},
      {"address is not an eponym kind", over(text, "Glasgow", EntityKind::Address), &medical, true},
      {"pinned patient header", pinned, &medical, true},
      {"manual span", manual, &medical, true},
  };
  for (const auto& c : cases) {
    // The filter takes the eponym switch as an argument of its own, so each row derives it from
    // the pack it names.
    const bool eponyms = c.config->has_validator("medical_eponyms");
    auto out = allowlist::filter_allowlist(text, c.config, eponyms, {c.c});
    EXPECT_EQ(out.size(), c.keep ? 1u : 0u) << c.what;
  }
}

// The eponym switch is off, so only the protected terms can drop anything. "BE00" is protected
// too, yet the IBAN and NISS over it stay. Both cover the same bytes, which shows that the filter
// leaves overlaps unresolved and keeps the input order.
TEST(Allowlist, ProtectedTermsSpareStructuredKinds) {
  packs::MergedPackConfig cfg = pack("general");
  cfg.protect_terms = {"ACME", "BE00"};
  const std::string text = "ACME pays BE00";
  auto out = allowlist::filter_allowlist(text, &cfg, false,
                                         {over(text, "ACME", EntityKind::Organization, SpanSource::Pass2),
                                          over(text, "BE00", EntityKind::Iban), over(text, "BE00", EntityKind::Niss)});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, EntityKind::Iban);
  EXPECT_EQ(out[1].kind, EntityKind::Niss);
}

}  // namespace
}  // namespace quorvel::core
