#include "pass1/address.hpp"
#include "pass1_candidate_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::core::pass1 {
namespace {

using testing::Row;
using testing::rows;

constexpr EntityKind kAddress = EntityKind::Address;
constexpr EntityKind kMunicipality = EntityKind::Municipality;

struct Case {
  std::string text;
  std::vector<Row> expected;
};

std::vector<Row> found(const std::string& text) {
  auto result = detect_addresses(text);
  EXPECT_TRUE(result.has_value());
  return result ? rows(text, *result) : std::vector<Row>{};
}

TEST(Pass1Address, StreetAndCityLines) {
  const std::vector<Case> cases = {
      {"Domicile : Rue de la Loi 16, Bruxelles", {{kAddress, "Rue de la Loi 16"}}},
      {"Avenue Louise 54 bte 3", {{kAddress, "Avenue Louise 54 bte 3"}}},
      {"Kerkstraat 12 bus 3", {{kAddress, "Kerkstraat 12 bus 3"}}},
      // Case partners of ASCII letters: the long s, the Kelvin sign.
      {"Hoog\u017Ftraat 5", {{kAddress, "Hoog\u017Ftraat 5"}}},
      {"Ab-Ab-Zand\u212Aaai 7", {{kAddress, "Ab-Ab-Zand\u212Aaai 7"}}},
      {"Rue de la Loi, Bruxelles", {}},  // no house number after the street
      {"350 Fifth Avenue, Suite 3400", {{kAddress, "350 Fifth Avenue, Suite 3400"}}},
      {"1250 Rue Sainte-Catherine", {{kAddress, "1250 Rue Sainte-Catherine"}}},
      {"Springfield, IL 62704", {{kAddress, "Springfield, IL 62704"}}},
      {"ZIP Code: 62704-1234", {{kAddress, "62704-1234"}}},
      // A Canadian city line also yields its postal code on its own.
      {"Montréal, QC H2X 1Y4", {{kAddress, "Montréal, QC H2X 1Y4"}, {kAddress, "H2X 1Y4"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.text), c.expected) << c.text;
}

TEST(Pass1Address, PostcodeWithItsOwnCommune) {
  const std::vector<Case> cases = {
      {"1000 Bruxelles", {{kMunicipality, "1000 Bruxelles"}}},
      {"B-1050 Ixelles", {{kMunicipality, "B-1050 Ixelles"}}},
      {"4000 LIÈGE", {{kMunicipality, "4000 LIÈGE"}}},                      // matched after folding
      {"1080 Sint-Jans-Molenbeek", {{kMunicipality, "1080 Sint-Jans-Molenbeek"}}},  // second name of a postcode
      {"1640 Rhode-Saint-Genese", {{kMunicipality, "1640 Rhode-Saint-Genese"}}},
      {"7100 La Louvière", {{kMunicipality, "7100 La Louvière"}}},          // a listed name with a space
      // Words after the commune stay outside, counted in characters of the
      // written name (the è is two bytes, its folded e one).
      {"1000 Brussel Centrum", {{kMunicipality, "1000 Brussel"}}},
      {"7100 La Louvière Centre", {{kMunicipality, "7100 La Louvière"}}},
      {"1000 Antwerpen", {}},           // commune of another postcode
      {"1001 Bruxelles", {}},           // postcode not in the table
      {"1000 Bruxelles-Capitale", {}},  // neither the name nor the name and a space
      {"1000 bruxelles", {}},           // the commune must be capitalised
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.text), c.expected) << c.text;
}

TEST(Pass1Address, CandidatesComePatternByPatternNotByPosition) {
  const std::string text = "Kerkstraat 12, 9000 Gent of Rue Haute 5";
  const auto result = detect_addresses(text);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(rows(text, *result),
            (std::vector<Row>{{kAddress, "Rue Haute 5"}, {kAddress, "Kerkstraat 12"}, {kMunicipality, "9000 Gent"}}));
  for (const RawCandidate& c : *result) {
    EXPECT_EQ(c.risk, c.kind == kMunicipality ? RiskTier::Indirect : RiskTier::Direct);
    EXPECT_EQ(c.source, SpanSource::Pass1);
    EXPECT_FLOAT_EQ(c.confidence, 1.0f);
    EXPECT_FALSE(c.pinned);
    EXPECT_FALSE(c.label.has_value());
    EXPECT_FALSE(c.replacement.has_value());
  }
}

TEST(Pass1Address, LongRunsWithoutAddressesScanCleanly) {
  // One huge line: a long run of hyphens, then ordinary words. The scans
  // must get through it and report no limit error.
  std::string text = std::string(80000, '-') + " ";
  for (int i = 0; i < 20000; ++i) text += "Lorem ipsum Dolor-sit, ";
  text += "1000 Bruxelles";
  const auto result = detect_addresses(text);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(rows(text, *result), (std::vector<Row>{{kMunicipality, "1000 Bruxelles"}}));
}

}  // namespace
}  // namespace quorvel::core::pass1

namespace quorvel::core::pass1 {
namespace {

std::vector<text::ByteRange> ranges(const std::vector<text::Match>& matches) {
  std::vector<text::ByteRange> out;
  for (const text::Match& m : matches) out.push_back(m.range());
  return out;
}

TEST(Pass1Address, WordLedScanFindsWhatTheEngineFinds) {
  // Random texts from pieces that open, join, break and complete the three
  // patterns, including case partners, a stray byte and a line feed.
  const std::vector<std::string> pieces = {
      "Ab", "Kerk", "straat", "STRAAT", "traat", "\u212Aaai", "weg", "hof", "lei", "-", "'", "’", " ", "  ", "\t", "12", "5", "12345",
      "bus", " 3", "b", ",", ", ", "NY ", "QC ", "IL", "62704", "H2X 1Y4", "de ", "la ", "sur ", "St.", "é", "É",
      "Ā", "×", "ſ", "\u212A", "\xFF", "\n", "Springfield", "Montréal", "x", "Kerkstraat 12", "Dorpsweg 5 bus 3",
      "Springfield, IL 62704", "St. Louis, MO 63101", "Montréal, QC H2X 1Y4", "Las Vegas de la Sierra, NV 89101",
      "Trois-Rivières sur Mer, QC G9A 5H7"};
  const std::vector<WordLedPattern> patterns = {WordLedPattern::NlStreet, WordLedPattern::UsCityStateZip,
                                                WordLedPattern::CaCityProvPostal};
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  std::size_t matched = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(next() % 12);
    for (int i = 0; i < count; ++i) text += pieces[next() % pieces.size()];
    const text::Subject subject(text);
    for (WordLedPattern pattern : patterns) {
      auto fast = scan_word_led(pattern, subject);
      auto plain = word_led_regex(pattern).find_all(subject);
      ASSERT_TRUE(fast.has_value() && plain.has_value());
      ASSERT_EQ(ranges(*fast), ranges(*plain)) << "pattern " << static_cast<int>(pattern) << " on: " << text;
      matched += plain->size();
    }
  }
  EXPECT_GT(matched, 300u);  // the pieces do complete the patterns
}

TEST(Pass1Address, WordLedScanReadsWordBoundariesAsTheEngineDoes) {
  // Letters of recently encoded scripts (Kannada U+0CF3, Lao U+0ECE, Kawi
  // U+11F04): the Unicode tables of the engine and of the property lookups
  // need not be of one version, and the scan must side with the engine on
  // whether a word starts after them.
  const std::vector<std::string> texts = {
      "\u0CF3Kerkstraat 12",          "\u0ECESpringfield, IL 62704", "\U00011F04Montr\u00E9al, QC H2X 1Y4",
      "x\u0CF3-Ab-Ab-Dorpsweg 5",     "\u0ECE\u0CF3Zandweg 3 bus 2", "\U00011F04St. Louis, MO 63101",
  };
  for (const std::string& text : texts) {
    const text::Subject subject(text);
    for (WordLedPattern pattern :
         {WordLedPattern::NlStreet, WordLedPattern::UsCityStateZip, WordLedPattern::CaCityProvPostal}) {
      auto fast = scan_word_led(pattern, subject);
      auto plain = word_led_regex(pattern).find_all(subject);
      ASSERT_TRUE(fast.has_value() && plain.has_value());
      EXPECT_EQ(ranges(*fast), ranges(*plain)) << "pattern " << static_cast<int>(pattern) << " on: " << text;
    }
  }
}

TEST(Pass1Address, LongHyphenJoinedRunsStillYieldTheirMatch) {
  std::string run;
  for (int i = 0; i < 100000; ++i) run += "Ab-";
  const std::string text = run + "Abstraat 12, " + run + "Ab, NY 10001 " + run + "x, QC H2X 1Y4 " + run;
  const auto result = detect_addresses(text);
  ASSERT_TRUE(result.has_value());
  const std::vector<Row> expected = {{kAddress, run + "Abstraat 12"},
                                     {kAddress, run + "Ab, NY 10001"},
                                     {kAddress, run + "x, QC H2X 1Y4"},
                                     {kAddress, "H2X 1Y4"}};
  EXPECT_EQ(rows(text, *result), expected);
}

}  // namespace
}  // namespace quorvel::core::pass1
