/*
 * Pins down how parse_pack_manifest() reads a TOML manifest: which keys are required, what omitted
 * ones become, what order is kept and how bad input is reported. Several cases extend one minimal
 * manifest through with(). The rejected manifests form a parameterized suite in which each
 * BadManifest row becomes a test of its own.
 */
#include <quorvel/packs/packs.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace quorvel::packs {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Holds the four required root keys and no table header, so text appended by with() still belongs
// to the root until it opens a table itself. Appending one of these four keys again makes the
// manifest invalid, which the "key written twice" row uses.
constexpr std::string_view kMinimal = R"(
id = "tiny"
version = "0.1.0"
name = "Tiny"
description = "Smallest valid pack"
)";

std::string with(std::string_view extra) { return std::string(kMinimal) + std::string(extra); }

TEST(PackManifest, MinimalManifestLoadsWithEmptyOptionalFields) {
  auto pack = parse_pack_manifest(kMinimal);
  // Has to be an ASSERT, as the lines below dereference pack. The message is evaluated only on
  // failure, so error() is not called on a successful result.
  ASSERT_TRUE(pack) << pack.error().message();
  EXPECT_EQ(pack->id, "tiny");
  EXPECT_EQ(pack->version, "0.1.0");
  EXPECT_EQ(pack->name, "Tiny");
  EXPECT_EQ(pack->description, "Smallest valid pack");
  EXPECT_TRUE(pack->regions.empty());
  EXPECT_TRUE(pack->enabled_validators.empty());
  EXPECT_TRUE(pack->ner_labels.empty());
  EXPECT_TRUE(pack->protect_terms.empty());
  EXPECT_TRUE(pack->placeholder_prefix_map.empty());
  EXPECT_TRUE(pack->presets.empty());
}

TEST(PackManifest, ReadsEveryFieldAndKeepsListOrder) {
  // Root keys must come before the first table header, because TOML gives each following key to
  // the table opened last. The two unknown keys, one at the root and one in a preset, must not
  // cause an error.
  auto pack = parse_pack_manifest(with(R"(
regions = ["UK", "BE", "UK"]
enabled_validators = ["phone", "email"]
protect_terms = ["Zeta", "alpha"]
unknown_root_key = { nested = [1, 2, 3] }

[ner_labels]
"student name" = 0.30
person = 1

[placeholder_prefix_map]
PatientName = "PATIENT"

[presets.b-two]
name = "Second"
regions = ["BE"]
enabled_validators = ["be_niss"]
protect_terms = ["ECG"]
also_unknown = true
[presets.b-two.ner_labels]
person = 0.5
[presets.b-two.placeholder_prefix_map]
Niss = "NISS"

[presets.a-one]
name = "First"
)"));
  ASSERT_TRUE(pack) << pack.error().message();
  // The repeated "UK" shows that the parser keeps duplicates as well as the written order.
  EXPECT_EQ(pack->regions, (std::vector<std::string>{"UK", "BE", "UK"}));
  EXPECT_EQ(pack->enabled_validators, (std::vector<std::string>{"phone", "email"}));
  EXPECT_EQ(pack->protect_terms, (std::vector<std::string>{"Zeta", "alpha"}));
  // person is written as the integer 1, so whole numbers must be accepted as thresholds.
  EXPECT_EQ(pack->ner_labels, (LabelThresholds{{"person", 1.0F}, {"student name", 0.30F}}));
  EXPECT_EQ(pack->placeholder_prefix_map, (PrefixMap{{"PatientName", "PATIENT"}}));

  ASSERT_EQ(pack->presets.size(), 2U);
  // Presets are sorted by id: "a-one" is written last and still comes first.
  // PackRegistry::default_preset() relies on this order when it takes the first key.
  EXPECT_EQ(pack->presets.begin()->first, "a-one");
  const PackPreset& first = pack->presets.at("a-one");
  EXPECT_EQ(first.name, "First");
  // A preset may leave out its description and gets an empty one, whereas a pack without a
  // description is rejected.
  EXPECT_EQ(first.description, "");
  const PackPreset& second = pack->presets.at("b-two");
  EXPECT_EQ(second.regions, (std::vector<std::string>{"BE"}));
  EXPECT_EQ(second.enabled_validators, (std::vector<std::string>{"be_niss"}));
  EXPECT_EQ(second.protect_terms, (std::vector<std::string>{"ECG"}));
  EXPECT_EQ(second.ner_labels, (LabelThresholds{{"person", 0.5F}}));
  EXPECT_EQ(second.placeholder_prefix_map, (PrefixMap{{"Niss", "NISS"}}));
}

// The field what is also the source of the test name, so it must stay unique after its other
// characters are replaced. An empty message_part matches every message, which leaves only the
// kind, the prefix and the line number to check.
struct BadManifest {
  const char* what;
  std::string text;
  const char* message_part;
};

class PackManifestRejects : public ::testing::TestWithParam<BadManifest> {};

TEST_P(PackManifestRejects, WithAParseErrorNamingTheProblem) {
  auto pack = parse_pack_manifest(GetParam().text);
  ASSERT_FALSE(pack) << GetParam().what;
  EXPECT_EQ(pack.error().kind, PackErrorKind::ParseError);
  // This prefix is added by PackError::message(), not by the parser, whose own text is in detail.
  EXPECT_THAT(pack.error().message(), StartsWith("failed to parse pack manifest: "));
  EXPECT_THAT(pack.error().message(), HasSubstr(GetParam().message_part));
  EXPECT_THAT(pack.error().message(), HasSubstr("line "));
}

// Each row breaks one thing: a missing key, a wrong type, a repeated key or the TOML syntax
// itself. The type errors name the type that was found, so an integer in a list of strings is
// reported as the element's error.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackManifestRejects,
    ::testing::Values(
        BadManifest{"no id", "version = \"1\"\nname = \"n\"\ndescription = \"d\"\n", "missing field `id`"},
        BadManifest{"no version", "id = \"x\"\nname = \"n\"\ndescription = \"d\"\n", "missing field `version`"},
        BadManifest{"no name", "id = \"x\"\nversion = \"1\"\ndescription = \"d\"\n", "missing field `name`"},
        BadManifest{"no description", "id = \"x\"\nversion = \"1\"\nname = \"n\"\n", "missing field `description`"},
        BadManifest{"preset without name", with("[presets.p]\ndescription = \"d\"\n"), "missing field `name`"},
        BadManifest{"name is a number", "id = \"x\"\nversion = \"1\"\nname = 5\ndescription = \"d\"\n",
                    "invalid type: integer, expected a string"},
        BadManifest{"regions is a string", with("regions = \"US\"\n"), "invalid type: string, expected"},
        BadManifest{"a region is a number", with("regions = [\"US\", 3]\n"),
                    "invalid type: integer, expected a string"},
        BadManifest{"label score is text", with("[ner_labels]\nperson = \"high\"\n"),
                    "invalid type: string, expected a number"},
        BadManifest{"prefix is a number", with("[placeholder_prefix_map]\nPhone = 1\n"),
                    "invalid type: integer, expected a string"},
        BadManifest{"preset is not a table", with("[presets]\np = 3\n"), "invalid type: integer"},
        BadManifest{"key written twice", with("name = \"again\"\n"), ""},
        BadManifest{"not TOML", "id = \"x\nversion", ""}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "a region is a number"
      // becomes a_region_is_a_number.
      std::string name = info.param.what;
      for (char& c : name) {
        // The cast is needed because isalnum() is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(PackManifest, KeysAreCaseSensitive) {
  // "Description" is an unknown key, so the required one is still missing.
  auto pack = parse_pack_manifest("id = \"x\"\nversion = \"1\"\nname = \"n\"\nDescription = \"d\"\n");
  ASSERT_FALSE(pack);
  EXPECT_THAT(pack.error().message(), HasSubstr("missing field `description`"));
}

}  // namespace
}  // namespace quorvel::packs
