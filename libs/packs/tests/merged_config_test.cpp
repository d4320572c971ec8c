/*
 * Tests how resolve_merged() combines a pack, an optional preset and the user's rules into one
 * MergedPackConfig, and how that config answers questions about validators, protected terms and
 * placeholder prefixes. The cases use either the built-in packs or a small "lab" pack made here to
 * exercise the merge rules. The counts expected for built-in packs depend on their manifests, so
 * an edit to a manifest can call for a new number here.
 */
#include <quorvel/packs/packs.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace quorvel::packs {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Strings = std::vector<std::string>;

// The registry is built on the first call and then shared, so the manifests are parsed once per
// test process. It is const, so no test can change it for another.
const PackRegistry& builtin() {
  static const PackRegistry registry = PackRegistry::builtin();
  return registry;
}

MergedPackConfig resolve(std::string_view pack, std::optional<std::string_view> preset = std::nullopt) {
  auto merged = builtin().resolve_merged(pack, preset);
  // ADD_FAILURE() records the failure and goes on. An ASSERT would not compile here, because it
  // returns without a value. The caller then gets an empty config, and its own checks run on that.
  if (!merged) ADD_FAILURE() << merged.error().message();
  return merged.value_or(MergedPackConfig{});
}

TEST(MergedConfig, ValidatorSetIsThePacksKeysPlusTheUniversalOnes) {
  struct Case {
    const char* pack;
    std::optional<std::string_view> preset;
    std::size_t keys;
  };
  // Each number is the 26 universal keys plus the pack's own keys that are not among them:
  // "general" adds 6 and "finance" adds 3. With "be-gp" the preset's list takes the place of the
  // medical one, which gives 31 instead of 32.
  for (const Case& c : {Case{"general", std::nullopt, 32}, Case{"medical", std::nullopt, 32},
                        Case{"legal", std::nullopt, 32}, Case{"finance", std::nullopt, 29},
                        Case{"school", std::nullopt, 31}, Case{"medical", "be-gp", 31}}) {
    // All rows share the same check lines, so the trace, such as "medical+be-gp", tells which row
    // failed.
    SCOPED_TRACE(std::string(c.pack) + (c.preset ? "+" + std::string(*c.preset) : ""));
    const MergedPackConfig m = resolve(c.pack, c.preset);
    EXPECT_EQ(m.enabled_validators.size(), c.keys);
    for (std::string_view key : universal_validator_keys()) EXPECT_TRUE(m.has_validator(key)) << key;
  }
  EXPECT_EQ(universal_validator_keys().size(), 26U);
}

// The preset's validator list replaces the pack's list as a whole, so "medical_headers" is gone.
// Labels, terms and prefixes are merged instead, and here they end up equal to the pack's.
TEST(MergedConfig, BelgianGpPresetReplacesTheMedicalValidators) {
  const MergedPackConfig m = resolve("medical", "be-gp");
  for (const char* key : {"be_iban", "be_medical_headers", "be_riziv", "clinical_dates", "medical_eponyms", "iban"}) {
    EXPECT_TRUE(m.has_validator(key)) << key;
  }
  for (const char* key : {"us_npi", "uk_nhs", "generic_dob", "medical_headers"}) {
    EXPECT_FALSE(m.has_validator(key)) << key;
  }
  EXPECT_FALSE(m.has_validator("BE_NISS"));

  const DomainPack& medical = *builtin().get("medical");
  EXPECT_EQ(m.pack_id, "medical");
  EXPECT_EQ(m.preset_id, std::optional<std::string>("be-gp"));
  EXPECT_EQ(m.ner_labels, medical.ner_labels);
  EXPECT_EQ(m.protect_terms, medical.protect_terms);
  EXPECT_EQ(m.placeholder_prefix_map, medical.placeholder_prefix_map);
  EXPECT_TRUE(m.custom_regex.empty());
  EXPECT_TRUE(m.custom_terms.empty());
}

TEST(MergedConfig, WithoutPresetThePresetIdIsAbsent) {
  EXPECT_EQ(resolve("legal").preset_id, std::nullopt);
}

// A pack whose preset exercises every merge rule.
PackRegistry registry_with_presets() {
  DomainPack pack;
  pack.id = "lab";
  pack.version = "1";
  pack.name = "Lab";
  pack.description = "d";
  // "alpha" stands twice to show that the merged set counts it once.
  pack.enabled_validators = {"alpha", "beta", "alpha"};
  pack.ner_labels = {{"person", 0.35F}, {"doctor", 0.4F}};
  pack.protect_terms = {"ECG", "Écho"};
  pack.placeholder_prefix_map = {{"PatientName", "PATIENT"}, {"Phone", "PHONE"}};
  PackPreset override_all;
  override_all.name = "Override";
  override_all.enabled_validators = {"gamma"};
  override_all.ner_labels = {{"person", 0.5F}, {"nurse", 0.3F}};
  override_all.protect_terms = {"ecg", "ÉCHO", "écho", "new", "NEW"};
  override_all.placeholder_prefix_map = {{"PatientName", "CLIENT"}, {"Nurse", "NURSE"}};
  pack.presets["override"] = override_all;
  // Creates the preset with all its other fields empty, so it must leave the pack's settings as
  // they are.
  pack.presets["quiet"].name = "Quiet";
  return PackRegistry::from_packs({pack});
}

TEST(MergedConfig, PresetOverridesAndExtendsThePack) {
  const PackRegistry registry = registry_with_presets();
  auto m = registry.resolve_merged("lab", "override");
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_TRUE(m->has_validator("gamma"));
  EXPECT_FALSE(m->has_validator("alpha"));
  // The 26 universal keys plus "gamma"; "alpha" and "beta" are dropped together with the pack's
  // list.
  EXPECT_EQ(m->enabled_validators.size(), 27U);
  // Labels merge key by key: "person" takes the preset's 0.5 over the pack's 0.35, "doctor" stays
  // and "nurse" is added. The prefix map below follows the same rule.
  EXPECT_EQ(m->ner_labels, (LabelThresholds{{"doctor", 0.4F}, {"nurse", 0.3F}, {"person", 0.5F}}));
  // Duplicates are found ignoring ASCII case only: "ecg" repeats "ECG" and
  // "ÉCHO" repeats "Écho" (same É), but "écho" is new because é and É are
  // different bytes; "NEW" repeats the "new" added just before it.
  EXPECT_EQ(m->protect_terms, (Strings{"ECG", "Écho", "écho", "new"}));
  EXPECT_EQ(m->placeholder_prefix_map,
            (PrefixMap{{"Nurse", "NURSE"}, {"PatientName", "CLIENT"}, {"Phone", "PHONE"}}));
}

TEST(MergedConfig, PresetWithoutValidatorsKeepsThePacksKeys) {
  const PackRegistry registry = registry_with_presets();
  auto m = registry.resolve_merged("lab", "quiet");
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->has_validator("alpha"));
  EXPECT_TRUE(m->has_validator("beta"));
  // The 26 universal keys plus "alpha" and "beta". An empty preset list means that the pack's list
  // is kept, not that it is cleared.
  EXPECT_EQ(m->enabled_validators.size(), 28U);
  EXPECT_EQ(m->protect_terms, (Strings{"ECG", "Écho"}));
}

TEST(MergedConfig, LookupErrorsCarryTheirDisplayTexts) {
  struct Case {
    const char* pack;
    std::optional<std::string_view> preset;
    PackErrorKind kind;
    const char* message;
    const char* debug;
  };
  // Pack and preset ids match by exact case. An empty pack id is an error like any unknown id and
  // does not select a default, and a preset is looked up only in the named pack, so "be-gp" is
  // unknown in "general".
  const Case cases[] = {
      {"Medical", std::nullopt, PackErrorKind::UnknownPack, "unknown domain pack: Medical", R"(UnknownPack("Medical"))"},
      {"", std::nullopt, PackErrorKind::UnknownPack, "unknown domain pack: ", R"(UnknownPack(""))"},
      {"general", "be-gp", PackErrorKind::UnknownPreset, "unknown preset 'be-gp' in pack 'general'",
       R"(UnknownPreset { pack: "general", preset: "be-gp" })"},
      {"medical", "BE-GP", PackErrorKind::UnknownPreset, "unknown preset 'BE-GP' in pack 'medical'",
       R"(UnknownPreset { pack: "medical", preset: "BE-GP" })"},
  };
  for (const Case& c : cases) {
    auto m = builtin().resolve_merged(c.pack, c.preset);
    ASSERT_FALSE(m) << c.message;
    EXPECT_EQ(m.error().kind, c.kind);
    EXPECT_EQ(m.error().message(), c.message);
    EXPECT_EQ(m.error().debug_string(), c.debug);
  }
}

TEST(PackError, DisplayTextsOfTheOtherVariants) {
  EXPECT_EQ(PackError::parse_error("bad").message(), "failed to parse pack manifest: bad");
  EXPECT_EQ(PackError::io("disk full").message(), "I/O error: disk full");
  EXPECT_EQ(PackError::invalid_regex("(a", "missing )").message(), "invalid custom regex '(a': missing )");
  // The pattern is a single double quote, which the debug form must escape. The raw string shows
  // the expected output as it is, with the backslash.
  EXPECT_EQ(PackError::invalid_regex("\"", "e").debug_string(), R"(InvalidRegex { pattern: "\"", error: "e" })");
  EXPECT_EQ(PackError::io("x").debug_string(), R"(Io("x"))");
}

CustomRegexRule rule(std::string pattern, bool enabled) {
  // Braced initializers are evaluated from left to right, so the id and the name are built before
  // the pattern is moved. A field order with the pattern first would make them read a moved-from
  // string.
  return CustomRegexRule{"id-" + pattern, "rule " + pattern, std::move(pattern), "CUSTOM", enabled};
}

TEST(UserRules, EnabledRulesTermsAndAllowTermsAreMerged) {
  UserCustomRules user;
  user.custom_regex = {rule(R"(\bPRJ-\d{4}\b)", true), rule("skip", false), rule("(?i)code\\s+\\w+", true)};
  // "ecg" repeats the pack's "ECG" and "brand new" repeats "Brand New", so these three add one
  // term.
  user.allow_terms = {"ecg", "Brand New", "brand new"};
  user.custom_terms = {"Acme", "Acme", " spaced "};
  auto m = builtin().resolve_merged("medical", std::nullopt, user);
  ASSERT_TRUE(m) << m.error().message();
  // The disabled rule is left out, so the user's third rule becomes the second one here.
  ASSERT_EQ(m->custom_regex.size(), 2U);
  EXPECT_EQ(m->custom_regex[0], user.custom_regex[0]);
  EXPECT_EQ(m->custom_regex[1], user.custom_regex[2]);
  // Custom terms are taken over unchanged, with their duplicates and outer blanks, unlike the
  // allow terms.
  EXPECT_EQ(m->custom_terms, user.custom_terms);
  // That is 65 terms of the medical pack plus "Brand New", which keeps its first spelling and goes
  // to the end.
  EXPECT_EQ(m->protect_terms.size(), 66U);
  EXPECT_EQ(m->protect_terms.back(), "Brand New");
}

TEST(UserRules, EveryPatternIsValidatedEvenWhenDisabled) {
  UserCustomRules user;
  // Two of the patterns are invalid, and the first in list order must be reported although its
  // rule is disabled. A bad pattern is thus caught before somebody enables the rule.
  user.custom_regex = {rule("fine", true), rule("(unclosed", false), rule("[also bad", true)};
  const std::expected<void, PackError> valid = user.validate();
  ASSERT_FALSE(valid);
  EXPECT_EQ(valid.error().kind, PackErrorKind::InvalidRegex);
  EXPECT_EQ(valid.error().pattern, "(unclosed");
  EXPECT_THAT(valid.error().message(), StartsWith("invalid custom regex '(unclosed': "));
  EXPECT_FALSE(valid.error().detail.empty());

  auto m = builtin().resolve_merged("general", std::nullopt, user);
  ASSERT_FALSE(m);
  // resolve_merged() must fail with the very error that validate() gives, not with one of its own.
  EXPECT_EQ(m.error(), valid.error());
}

TEST(UserRules, PatternsOutsideTheDialectAreRefused) {
  // A lookahead and a back-reference: both are common in Perl-style patterns, but this dialect
  // must reject them like a syntax error.
  for (const char* pattern : {"foo(?=bar)", "(a)\\1"}) {
    UserCustomRules user;
    user.custom_regex = {rule(pattern, true)};
    auto m = builtin().resolve_merged("general", std::nullopt, user);
    ASSERT_FALSE(m) << pattern;
    EXPECT_EQ(m.error().kind, PackErrorKind::InvalidRegex);
    EXPECT_EQ(m.error().pattern, pattern);
  }
}

TEST(UserRules, EmptyRulesValidate) { EXPECT_TRUE(UserCustomRules{}.validate()); }

TEST(ProtectedTerms, MatchWholeSpansOrBlankSeparatedWords) {
  struct Case {
    const char* pack;
    const char* span;
    // The trailing underscore is needed because protected is a keyword.
    bool protected_;
  };
  const Case cases[] = {
      {"medical", "ECG", true},
      {"medical", "ecg", true},
      {"medical", "  ECG\t", true},
      {"medical", "normal ECG today", true},
      {"medical", "ECG, normal", false},  // the comma stays part of the word
      {"medical", "ATRIAL FIBRILLATION", true},
      {"medical", "Atrial Fibrillation", true},
      {"medical", "known atrial fibrillation", false},  // a two-word term matches only the whole span
      {"medical", "atrial  fibrillation", false},       // inner white space is not collapsed
      {"medical", "   ", false},
      {"medical", "", false},
      {"medical", "Jan Peeters", false},
      {"medical", "HBA1C", true},
      {"medical", "\u00a0ECG\u2003", true},  // Unicode white space trims too
      {"legal", "CODE PENAL", true},
      {"legal", "Code pénal", true},
      {"legal", "Art.", true},
      {"general", "localhost", true},
      {"general", "http://localhost", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve(c.pack).is_protected_term(c.span), c.protected_) << c.pack << ": '" << c.span << "'";
  }
}

TEST(ProtectedTerms, BlankTermsNeverMatch) {
  MergedPackConfig m;
  // A blank term would equal a blank span once both are trimmed, so such terms have to be skipped.
  // " Dr. " still matches "dr.", which shows that terms are trimmed too and not only spans.
  m.protect_terms = {"", "   ", " Dr. "};
  EXPECT_FALSE(m.is_protected_term(" "));
  EXPECT_FALSE(m.is_protected_term("x"));
  EXPECT_TRUE(m.is_protected_term("dr."));
}

TEST(PlaceholderPrefix, PackEntryOrTheCallersDefault) {
  struct Case {
    const char* pack;
    const char* kind;
    const char* expected;
  };
  // The same kind can have another prefix in each pack, and a pack without an entry returns the
  // caller's default. Kinds match by exact case, so "patientname" gets the default even in the
  // medical pack.
  const Case cases[] = {
      {"general", "PatientName", "PERSON"}, {"medical", "PatientName", "PATIENT"},
      {"legal", "PatientName", "DEFAULT"},  {"finance", "PatientName", "DEFAULT"},
      {"school", "PatientName", "DEFAULT"}, {"school", "Employer", "SCHOOL"},
      {"medical", "patientname", "DEFAULT"}, {"finance", "CreditCard", "CARD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve(c.pack).placeholder_prefix(c.kind, "DEFAULT"), c.expected) << c.pack << " " << c.kind;
  }
}

}  // namespace
}  // namespace quorvel::packs
