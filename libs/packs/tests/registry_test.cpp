/*
 * Checks the pack registry from two sides: the built-in packs against fixed expected values, and
 * the general rules on small packs made in memory. Packs enter through PackRegistry::builtin() or
 * from_packs(), are read back with packs(), get(), default_preset() and list_summaries(), and the
 * summaries then go on to the JSON functions. No state is shared between tests, as each builds its
 * own registries. A change to a built-in manifest therefore has to be matched by the expected
 * tables and strings here.
 */
#include <quorvel/base/panic.hpp>
#include <quorvel/packs/pack_json.hpp>
#include <quorvel/packs/packs.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvel::packs {
namespace {

using Strings = std::vector<std::string>;

// Fills only the four text fields and leaves regions, validators, labels and presets at their
// defaults, so a test sees just what it adds itself. The version "9" differs from the built-in
// "1.0.0".
DomainPack pack_named(std::string id) {
  DomainPack p;
  p.id = id;
  p.version = "9";
  p.name = "Name of " + id;
  p.description = "About " + id;
  return p;
}

// Reduces summaries to their ids without sorting, so comparing the result checks order as well as
// membership.
std::vector<std::string> ids_of(const std::vector<PackSummary>& summaries) {
  std::vector<std::string> ids;
  for (const PackSummary& s : summaries) ids.push_back(s.id);
  return ids;
}

TEST(BuiltinRegistry, HoldsTheFivePacksAndListsThemInDisplayOrder) {
  const PackRegistry registry = PackRegistry::builtin();
  Strings keys;
  for (const auto& [id, pack] : registry.packs()) {
    keys.push_back(id);
    EXPECT_EQ(pack.id, id);
    // All built-in packs share one version, so raising it for a single pack breaks this loop, and
    // for medical the exact JSON text further down too.
    EXPECT_EQ(pack.version, "1.0.0");
  }
  // packs() runs in id order, whereas list_summaries() has its own display order: finance comes
  // first here but fourth in the list below.
  EXPECT_EQ(keys, (Strings{"finance", "general", "legal", "medical", "school"}));
  EXPECT_EQ(ids_of(registry.list_summaries()), (Strings{"general", "medical", "legal", "finance", "school"}));
}

// One expected row per built-in pack. Regions and validators are compared element by element, so
// their order counts; the last three fields are sizes only, which catch an added or lost entry,
// while SpotValuesOfTheManifests samples the contents.
struct BuiltinShape {
  const char* id;
  const char* name;
  Strings regions;
  Strings validators;
  std::size_t protect_terms;
  std::size_t labels;
  std::size_t prefixes;
};

TEST(BuiltinRegistry, EveryPackHasItsDocumentedShape) {
  const std::vector<BuiltinShape> shapes = {
      {"general", "General Privacy", {"US", "EU", "UK", "CA"},
       {"email", "phone", "ipv4", "ipv6", "url_token", "api_secret", "generic_dob", "generic_headers"}, 8, 6, 17},
      {"medical", "Medical & Clinical", {"US", "EU", "UK", "BE"},
       {"us_npi", "uk_nhs", "email", "phone", "iban", "generic_dob", "clinical_dates", "medical_eponyms",
        "medical_headers"},
       65, 10, 20},
      {"legal", "Legal & Compliance", {"US", "EU", "UK", "BE", "FR", "DE", "NL"},
       {"eu_vat", "corporate_reg", "case_docket", "parcel_id", "legal_headers", "email", "phone", "generic_dob"}, 31,
       8, 13},
      {"finance", "Finance & Tax", {"US", "EU", "UK", "CA", "CH"},
       {"iban", "swift_bic", "credit_card", "us_ssn", "us_ein", "ca_sin", "uk_nino", "finance_headers", "email",
        "phone"},
       26, 7, 17},
      {"school", "Family & School", {"US", "EU", "UK", "CA", "BE", "FR", "DE", "NL"},
       {"school_student_id", "school_dob", "school_class", "school_headers", "school_portal_url", "email", "phone",
        "be_niss", "us_ssn", "ca_sin", "uk_nino"},
       27, 7, 21},
  };
  const PackRegistry registry = PackRegistry::builtin();
  for (const BuiltinShape& s : shapes) {
    SCOPED_TRACE(s.id);
    const DomainPack* pack = registry.get(s.id);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer and must not run
    // when the pack is absent.
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->name, s.name);
    EXPECT_EQ(pack->regions, s.regions);
    EXPECT_EQ(pack->enabled_validators, s.validators);
    EXPECT_EQ(pack->protect_terms.size(), s.protect_terms);
    EXPECT_EQ(pack->ner_labels.size(), s.labels);
    EXPECT_EQ(pack->placeholder_prefix_map.size(), s.prefixes);
    // The string_view makes this a comparison of text; two const char pointers would be compared
    // by address.
    EXPECT_EQ(pack->presets.size(), std::string_view(s.id) == "medical" ? 1U : 0U);
  }
}

TEST(BuiltinRegistry, SpotValuesOfTheManifests) {
  const PackRegistry registry = PackRegistry::builtin();
  const DomainPack& general = *registry.get("general");
  EXPECT_EQ(general.protect_terms,
            (Strings{"localhost", "example.com", "example.org", "UTF-8", "HTTP", "HTTPS", "JSON", "API"}));
  // The F suffix is needed for exact equality: 0.45 in double precision is a different number from
  // 0.45 in single precision.
  EXPECT_EQ(general.ner_labels.at("username"), 0.45F);

  const DomainPack& medical = *registry.get("medical");
  EXPECT_EQ(medical.protect_terms.front(), "ECG");
  EXPECT_EQ(medical.protect_terms.back(), "thyroid");
  EXPECT_EQ(medical.ner_labels.at("patient"), 0.30F);
  EXPECT_EQ(medical.placeholder_prefix_map.at("DossierId"), "DOSSIER_ID");
  const PackPreset& be_gp = medical.presets.at("be-gp");
  EXPECT_EQ(be_gp.name, "Belgian GP (TORVAN)");
  EXPECT_EQ(be_gp.description,
            "Belgian General Practitioner clinical notes, NISS/RRN mod-97, RIZIV/INAMI, and LIMS lab reports");
  EXPECT_EQ(be_gp.regions, (Strings{"BE"}));
  EXPECT_EQ(be_gp.enabled_validators.size(), 9U);
  // The preset sets its own regions and validators but carries no labels, terms or prefixes.
  EXPECT_TRUE(be_gp.ner_labels.empty());
  EXPECT_TRUE(be_gp.protect_terms.empty());
  EXPECT_TRUE(be_gp.placeholder_prefix_map.empty());

  const DomainPack& legal = *registry.get("legal");
  // Index 11 is the twelfth term, so inserting a term before it breaks this check. The accented
  // letter also shows that non-ASCII text comes through parsing unchanged.
  EXPECT_EQ(legal.protect_terms[11], "Code pénal");
  EXPECT_EQ(legal.placeholder_prefix_map.at("CorporateReg"), "CORP_REG");

  const DomainPack& finance = *registry.get("finance");
  EXPECT_EQ(finance.protect_terms.back(), "1040");
  EXPECT_EQ(finance.placeholder_prefix_map.at("AccountHolder"), "ACCT_HOLDER");

  const DomainPack& school = *registry.get("school");
  EXPECT_EQ(school.ner_labels.at("parent or guardian name"), 0.30F);
  EXPECT_EQ(school.ner_labels.at("school name"), 0.32F);
  EXPECT_EQ(school.placeholder_prefix_map.at("RelativeName"), "GUARDIAN");
}

TEST(BuiltinRegistry, EveryCallParsesAFreshEqualRegistry) {
  EXPECT_EQ(PackRegistry::builtin().packs(), PackRegistry::builtin().packs());
}

// Lookup neither folds case nor trims: "Medical", "medical " and the empty string each give null,
// not a near match.
TEST(PackRegistry, GetIsExactAndCaseSensitive) {
  const PackRegistry registry = PackRegistry::builtin();
  ASSERT_NE(registry.get("medical"), nullptr);
  EXPECT_EQ(registry.get("medical")->id, "medical");
  EXPECT_EQ(registry.get("Medical"), nullptr);
  EXPECT_EQ(registry.get("medical "), nullptr);
  EXPECT_EQ(registry.get(""), nullptr);
}

TEST(PackRegistry, ExtraPacksAreListedAfterTheBuiltinOnesInIdOrder) {
  const PackRegistry builtin = PackRegistry::builtin();
  std::vector<DomainPack> packs;
  for (const auto& [id, pack] : builtin.packs()) packs.push_back(pack);
  // Added as zoo, then aviation, so the expected aviation, zoo can only come from sorting by id,
  // not from insertion order.
  packs.push_back(pack_named("zoo"));
  packs.push_back(pack_named("aviation"));
  const PackRegistry registry = PackRegistry::from_packs(std::move(packs));
  EXPECT_EQ(ids_of(registry.list_summaries()),
            (Strings{"general", "medical", "legal", "finance", "school", "aviation", "zoo"}));
}

TEST(PackRegistry, ListsOnlyThePacksItHolds) {
  // Built-in ids keep their display rank even for packs made by hand, and absent ones leave no
  // gap: school, custom, general becomes general, school, custom.
  const PackRegistry registry = PackRegistry::from_packs({pack_named("school"), pack_named("custom"), pack_named("general")});
  EXPECT_EQ(ids_of(registry.list_summaries()), (Strings{"general", "school", "custom"}));
  EXPECT_TRUE(PackRegistry::from_packs({}).list_summaries().empty());
}

TEST(PackRegistry, ALaterPackWithTheSameIdReplacesTheEarlierOne) {
  DomainPack second = pack_named("dup");
  // The later pack has the smaller version, "2" against "9", so its winning shows that position in
  // the input decides, not the version.
  second.version = "2";
  const PackRegistry registry = PackRegistry::from_packs({pack_named("dup"), second});
  ASSERT_EQ(registry.packs().size(), 1U);
  EXPECT_EQ(registry.get("dup")->version, "2");
}

TEST(PackRegistry, DefaultPresetIsBeGpForMedicalElseTheSmallestId) {
  DomainPack medical = pack_named("medical");
  // Indexing a missing key creates an empty preset, which is enough here since only the ids
  // matter.
  medical.presets["zz"];
  medical.presets["be-gp"];
  DomainPack medical_without = pack_named("medical");
  // Without be-gp the medical pack falls back to the general rule, and fr-gp sorts before zz.
  medical_without.presets["zz"];
  medical_without.presets["fr-gp"];
  DomainPack other = pack_named("other");
  other.presets["be-gp"];
  other.presets["alpha"];
  const PackRegistry registry = PackRegistry::from_packs({medical, other, pack_named("bare")});
  const PackRegistry without = PackRegistry::from_packs({medical_without});
  EXPECT_EQ(registry.default_preset("medical"), "be-gp");
  EXPECT_EQ(without.default_preset("medical"), "fr-gp");
  EXPECT_EQ(registry.default_preset("other"), "alpha") << "be-gp comes first only in the medical pack";
  // A pack without presets and an unknown pack id both give nullopt, so callers cannot tell the
  // two apart from this result.
  EXPECT_EQ(registry.default_preset("bare"), std::nullopt);
  EXPECT_EQ(registry.default_preset("Medical"), std::nullopt) << "ids compare exactly";
  EXPECT_EQ(PackRegistry::builtin().default_preset("medical"), "be-gp");
}

TEST(PackSummary, PresetsInIdOrderWithEmptyDescriptionWhenAbsent) {
  DomainPack pack = pack_named("p");
  pack.regions = {"BE", "FR"};
  // zeta is inserted before alpha, and alpha gets no description, so the expected list proves both
  // the sorting and the empty string for a missing text.
  pack.presets["zeta"].name = "Zeta";
  pack.presets["zeta"].description = "last";
  pack.presets["alpha"].name = "Alpha";
  const PackSummary s = summarize_pack(pack);
  EXPECT_EQ(s.id, "p");
  EXPECT_EQ(s.version, "9");
  EXPECT_EQ(s.name, "Name of p");
  EXPECT_EQ(s.description, "About p");
  EXPECT_EQ(s.regions, (Strings{"BE", "FR"}));
  EXPECT_EQ(s.presets, (std::vector<PackPresetSummary>{{"alpha", "Alpha", ""}, {"zeta", "Zeta", "last"}}));
}

TEST(PackListJson, KeysInOrderAndEmptyPresetArrays) {
  const std::vector<PackSummary> summaries = PackRegistry::builtin().list_summaries();
  // Index 1 is medical because of the display order; reordering the list would pick another pack.
  const std::string medical = dump_json(pack_summary_json(summaries[1]));
  // Compares the whole text, so key order and the absence of spaces count too. The raw strings
  // need the json delimiter because the preset name contains a closing parenthesis followed by a
  // quote, which would end a plain raw string early.
  EXPECT_EQ(medical,
            R"json({"id":"medical","version":"1.0.0","name":"Medical & Clinical",)json"
            R"json("description":"Clinical notes, lab reports, and health records with anatomical/medication allowlists",)json"
            R"json("regions":["US","EU","UK","BE"],)json"
            R"json("presets":[{"id":"be-gp","name":"Belgian GP (TORVAN)",)json"
            R"json("description":"Belgian General Practitioner clinical notes, NISS/RRN mod-97, RIZIV/INAMI, and LIMS lab reports"}]})json");

  const Json list = pack_list_json(summaries);
  // Without this size check an empty list would skip the loop and pass unnoticed.
  ASSERT_EQ(list.size(), 5U);
  for (const Json& entry : list) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry.items()) keys.push_back(key);
    // Holds only while the JSON object keeps insertion order; sorted keys would start with
    // description.
    EXPECT_EQ(keys, (Strings{"id", "version", "name", "description", "regions", "presets"}));
    if (entry["id"] != "medical") {
      EXPECT_EQ(dump_json(entry["presets"]), "[]");
    }
  }
}

// Empty lists must be written as [], neither left out nor null, so a reader finds the same six
// keys for every pack.
TEST(PackListJson, PackWithoutRegionsHasEmptyArrays) {
  EXPECT_EQ(dump_json(pack_summary_json(summarize_pack(pack_named("x")))),
            R"({"id":"x","version":"9","name":"Name of x","description":"About x","regions":[],"presets":[]})");
}

}  // namespace
}  // namespace quorvel::packs
