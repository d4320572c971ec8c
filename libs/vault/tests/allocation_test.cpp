// Placeholder allocation: which mentions share a placeholder, how numbers
// are counted, and what the entries listing holds.
#include "vault_fixture.hpp"

#include <quorvel/vault/session_vault.hpp>

#include <gtest/gtest.h>

namespace quorvel::vault {
namespace {

using core::EntityKind;
using testing::Mention;
using testing::result_of;

constexpr EntityKind P = EntityKind::PersonName;

// Expected holds one string per mention, in text order; equal strings mean that those mentions
// share a placeholder.
struct AllocationCase {
  std::string_view name;
  std::vector<Mention> mentions;
  std::vector<std::string> expected;  // the replacement of each mention's span
};

// Each call fills a new vault, so numbers restart at 1 for every case. The replacements are read
// back from the spans, because ingest writes the issued placeholder into each span it allocates
// for and leaves the tag on the ones it skips.
std::vector<std::string> replacements_after_ingest(const std::vector<Mention>& mentions,
                                                   const packs::MergedPackConfig* pack = nullptr) {
  SessionVault vault;
  vault.ingest_ai_safe(result_of(mentions), false, std::nullopt, pack);
  std::vector<std::string> out;
  for (const core::DetectedSpan& s : vault.spans()) out.push_back(s.replacement);
  return out;
}

// Mentions are resolved against what earlier ones left behind, so their order within a case
// matters. An equal alias key is reused whatever the kind; a surname link also needs a person-like
// kind; otherwise the prefix gets its next number.
TEST(Allocation, AliasesHonorificsAndSurnameLinks) {
  // In the "ambiguous for good" case, "Jan Maes" ties the surname to [PERSON_1], and "Marie Maes"
  // then breaks that tie. The bare "Maes" therefore takes number 3, the repeated "Jan Maes" still
  // finds 1 by its full key, and "Piet Maes" cannot use the surname and takes 4. With the bare
  // "Maes" first, both full names resolve to [PERSON_1], so no second placeholder arises to make
  // the surname ambiguous.
  const AllocationCase cases[] = {
      {"spelling variants of one person share a placeholder",
       {{"Jan Maes"}, {"Dr. Jan Maes"}, {"JAN MAES"}, {"Jan  Maës"}},
       {"[PERSON_1]", "[PERSON_1]", "[PERSON_1]", "[PERSON_1]"}},
      {"a bare surname after the full name takes it",
       {{"Jan Maes"}, {"Maes"}},
       {"[PERSON_1]", "[PERSON_1]"}},
      {"a second first name makes the surname ambiguous for good",
       {{"Jan Maes"}, {"Marie Maes"}, {"Maes"}, {"Jan Maes"}, {"Piet Maes"}},
       {"[PERSON_1]", "[PERSON_2]", "[PERSON_3]", "[PERSON_1]", "[PERSON_4]"}},
      {"an earlier bare surname links every later full name",
       {{"Maes"}, {"Jan Maes"}, {"Marie Maes"}},
       {"[PERSON_1]", "[PERSON_1]", "[PERSON_1]"}},
      {"one title only: 'Prof. Dr Jan Maes' keeps 'dr' and splits the surname",
       {{"Jan Maes"}, {"Prof. Dr. Jan Maes"}, {"Prof. Dr Jan Maes"}, {"Maes"}},
       {"[PERSON_1]", "[PERSON_1]", "[PERSON_2]", "[PERSON_3]"}},
      {"an initial is another first name",
       {{"Jan Maes"}, {"J. Maes"}},
       {"[PERSON_1]", "[PERSON_2]"}},
      {"surnames under three characters are never linked or made ambiguous",
       {{"Li Na"}, {"Wu Na"}, {"Na"}},
       {"[PERSON_1]", "[PERSON_2]", "[PERSON_3]"}},
      {"surname length counts characters, not bytes",
       {{"Lars Øy"}, {"Øy"}},
       {"[PERSON_1]", "[PERSON_2]"}},
      {"three-character surname links",
       {{"Jan Wuy"}, {"Wuy"}},
       {"[PERSON_1]", "[PERSON_1]"}},
      {"exact alias crosses kinds: the later organisation reuses the person",
       {{"Maes", P}, {"Maes", EntityKind::Organization}},
       {"[PERSON_1]", "[PERSON_1]"}},
      {"non-person kinds keep their titles and do not link surnames",
       {{"Jan Maes", EntityKind::Organization}, {"Maes", EntityKind::Organization},
        {"Dr. Jan Maes", EntityKind::Organization}},
       {"[ORG_1]", "[ORG_2]", "[ORG_3]"}},
      {"a surname link needs a person-like kind on the later mention",
       {{"Jan Maes", EntityKind::PatientName}, {"Marie Maes", EntityKind::Hospital}},
       {"[PATIENT_1]", "[HOSPITAL_1]"}},
      {"counters are per prefix and start at 1",
       {{"Jan Maes", EntityKind::PatientName}, {"BE12 3456", EntityKind::Iban},
        {"Anna Claes", EntityKind::DoctorName}, {"Piet Peeters", EntityKind::PatientName},
        {"12/03/1970", EntityKind::DobAge}},
       {"[PATIENT_1]", "[IBAN_1]", "[DOCTOR_1]", "[PATIENT_2]", "[AGE_1]"}},
      {"originals are trimmed; a mark-only original has the empty key",
       {{"  Jan Maes\t"}, {"Jan Maes"}, {"\u0301"}, {"\u0308"}},
       {"[PERSON_1]", "[PERSON_1]", "[PERSON_2]", "[PERSON_2]"}},
      {"inactive and blank spans keep the engine tag and take no number",
       {{"Jan Maes", P, false}, {"   "}, {"Anna Claes"}},
       {"[ENGINE_TAG]", "[ENGINE_TAG]", "[PERSON_1]"}},
  };
  // Two cases turn on small differences. "Øy" is three bytes but two characters, so it stays below
  // the three-character limit for linking. The two lone marks both fold to the empty key and so
  // share [PERSON_2], while an original of blanks only is skipped before it gets a key.
  for (const AllocationCase& c : cases) {
    EXPECT_EQ(replacements_after_ingest(c.mentions), c.expected) << c.name;
  }
}

// The counter belongs to the prefix and not to the kind: patient and doctor both map to PERSON and
// take 1 and 2, while ACCOUNT starts at 1 again. RelativeName is not in the map and keeps its
// default prefix.
TEST(Allocation, PackPrefixesShareOneCounter) {
  packs::MergedPackConfig pack;
  pack.placeholder_prefix_map = {{"PatientName", "PERSON"}, {"DoctorName", "PERSON"}, {"Iban", "ACCOUNT"}};
  const std::vector<Mention> mentions = {{"Jan Maes", EntityKind::PatientName},
                                         {"Anna Claes", EntityKind::DoctorName},
                                         {"BE12", EntityKind::Iban},
                                         {"Piet Peeters", EntityKind::RelativeName}};
  EXPECT_EQ(replacements_after_ingest(mentions, &pack),
            (std::vector<std::string>{"[PERSON_1]", "[PERSON_2]", "[ACCOUNT_1]", "[RELATIVE_1]"}));
}

TEST(Allocation, NumbersFollowTheTextNotTheSpanOrder) {
  core::ScrubResult r = result_of({{"Jan Maes"}, {"Anna Claes"}, {"Piet Peeters"}});
  // Only the list is reversed; the offsets still point at the same text. Index 0 is now "Piet
  // Peeters", the rightmost mention, and so carries number 3.
  std::reverse(r.spans.begin(), r.spans.end());
  SessionVault vault;
  vault.ingest_ai_safe(std::move(r), false, std::nullopt, nullptr);
  // The vault keeps the result's span order; numbering went left to right.
  ASSERT_EQ(vault.spans().size(), 3u);
  EXPECT_EQ(vault.spans()[0].replacement, "[PERSON_3]");
  EXPECT_EQ(vault.spans()[2].replacement, "[PERSON_1]");
  EXPECT_EQ(vault.clean_text(), "[PERSON_1] ; [PERSON_2] ; [PERSON_3]");
}

TEST(Allocation, EqualOffsetsKeepTheResultOrder) {
  // Two spans over the same bytes: the first in the result is numbered
  // first, the second reuses it through the alias.
  core::ScrubResult r;
  r.original_text = "BE12 x";
  r.spans = {testing::make_span(r.original_text, 0, 4, EntityKind::Iban),
             testing::make_span(r.original_text, 0, 4, EntityKind::Phone)};
  SessionVault vault;
  vault.ingest_ai_safe(std::move(r), false, std::nullopt, nullptr);
  // The prefix shows which span was numbered first. The second finds the equal key and takes the
  // placeholder as it is, so the prefix of its own kind does not appear.
  EXPECT_EQ(vault.spans()[0].replacement, "[IBAN_1]");
  EXPECT_EQ(vault.spans()[1].replacement, "[IBAN_1]");
}

TEST(Allocation, EntriesSortByBytes) {
  std::vector<Mention> mentions;
  // Gives "Patientb" to "Patientm", one word each and all different, so that no two names share a
  // key and the numbers run from 1 to 12.
  for (int i = 1; i <= 12; ++i) mentions.push_back({"Patient" + std::string(1, char('a' + i)), EntityKind::PatientName});
  mentions.push_back({"x@y.z", EntityKind::Email});
  SessionVault vault;
  vault.ingest_ai_safe(result_of(mentions), false, std::nullopt, nullptr);
  std::vector<std::string> order;
  for (const VaultEntryDto& e : vault.entries()) order.push_back(e.placeholder);
  // After the common "[PATIENT_1", number 10 continues with "0" and number 1 with "]". The digit
  // is the smaller byte, so 10, 11 and 12 come before 1.
  EXPECT_EQ(order, (std::vector<std::string>{"[EMAIL_1]", "[PATIENT_10]", "[PATIENT_11]", "[PATIENT_12]",
                                             "[PATIENT_1]", "[PATIENT_2]", "[PATIENT_3]", "[PATIENT_4]",
                                             "[PATIENT_5]", "[PATIENT_6]", "[PATIENT_7]", "[PATIENT_8]",
                                             "[PATIENT_9]"}));
  const auto entries = vault.entries();
  // Index 4 is [PATIENT_1], the first number issued, which went to the name made with i = 1.
  EXPECT_EQ(entries[4].original.view(), "Patientb");
  EXPECT_EQ(entries[0].original.view(), "x@y.z");
}

}  // namespace
}  // namespace quorvel::vault
