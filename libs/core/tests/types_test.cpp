/*
 * Fixes the values and texts that the core types show to the outside: the entity kind table, the
 * JSON forms, the error messages, and the conversion from UTF-8 bytes to UTF-16 offsets. JSON
 * output is compared byte for byte, so a renamed or moved key fails here even if the data is the
 * same. Reading is tested for what it must refuse as well as for what it accepts. The offset tests
 * compare the one-shot function with the caching cursor, which must agree for any byte asked,
 * inside a character or past the end.
 */
#include <quorvel/core/types.hpp>
#include <quorvel/core/types_json.hpp>

#include <gtest/gtest.h>

#include <set>

namespace quorvel::core {
namespace {

// The values are written as numbers and not as enumerators, so inserting or moving a kind in the
// enum fails the test. Name, key and tag word are separate texts: DOB_AGE is tagged AGE, and
// OTHER_PII is tagged REDACTED.
TEST(EntityKindTable, NamesKeysTagWordsAndRisksAtTheirFixedValues) {
  struct Row {
    std::uint8_t value;
    std::string_view name, key, tag;
    RiskTier risk;
  };
  const Row rows[] = {
      {0, "PATIENT_NAME", "PatientName", "PATIENT", RiskTier::Direct},
      {4, "NISS", "Niss", "NISS", RiskTier::Direct},
      {9, "DOSSIER_ID", "DossierId", "DOSSIER_ID", RiskTier::Direct},
      {11, "MUNICIPALITY", "Municipality", "MUNICIPALITY", RiskTier::Indirect},
      {14, "DOB_AGE", "DobAge", "AGE", RiskTier::Indirect},
      {16, "OTHER_PII", "OtherPii", "REDACTED", RiskTier::Indirect},
      {17, "ORGANIZATION", "Organization", "ORG", RiskTier::Indirect},
      {18, "USERNAME", "Username", "USER", RiskTier::Direct},
      {21, "API_SECRET", "ApiSecret", "SECRET", RiskTier::Direct},
      {30, "CORPORATE_REG", "CorporateReg", "CORP_REG", RiskTier::Direct},
      {31, "ACCOUNT_HOLDER", "AccountHolder", "ACCT_HOLDER", RiskTier::Direct},
      {36, "CREDIT_CARD", "CreditCard", "CARD", RiskTier::Direct},
      {44, "SCHOOL_NAME", "SchoolName", "SCHOOL", RiskTier::Indirect},
      {45, "STUDENT_ID", "StudentId", "STUDENT_ID", RiskTier::Direct},
      {46, "CLASS_CODE", "ClassCode", "CLASS", RiskTier::Indirect},
  };
  for (const Row& r : rows) {
    const auto kind = static_cast<EntityKind>(r.value);
    // The cast to int makes a failure print a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(entity_kind_name(kind), r.name) << int(r.value);
    EXPECT_EQ(entity_kind_key(kind), r.key) << int(r.value);
    EXPECT_EQ(entity_kind_tag_word(kind), r.tag) << int(r.value);
    EXPECT_EQ(default_risk(kind), r.risk) << int(r.value);
  }
}

// Compares whole sets, so a kind that joins or leaves either group fails until the list here is
// changed as well.
TEST(EntityKindTable, IndirectKindsAndStructuredKindsAreExactlyTheListedOnes) {
  std::set<int> indirect;
  std::set<std::string_view> structured_names;
  for (EntityKind k : all_entity_kinds()) {
    if (default_risk(k) == RiskTier::Indirect) indirect.insert(int(k));
    if (is_structured_kind(k)) structured_names.insert(entity_kind_name(k));
  }
  // 45 is absent between 44 and 46 because STUDENT_ID is a direct kind.
  EXPECT_EQ(indirect, (std::set<int>{11, 12, 13, 14, 15, 16, 17, 44, 46}));
  EXPECT_EQ(structured_names,
            (std::set<std::string_view>{"NISS", "RIZIV", "IBAN", "PHONE", "EMAIL", "IP_ADDRESS", "URL_TOKEN",
                                        "API_SECRET", "NPI", "NHS_NUMBER", "CASE_NUMBER", "PARCEL_ID", "VAT_NUMBER",
                                        "CORPORATE_REG", "SWIFT_BIC", "CREDIT_CARD", "SSN", "EIN", "SIN", "NINO",
                                        "STUDENT_ID"}));
}

TEST(EntityKindJson, EveryKindRoundTripsAndReadingIsExact) {
  std::set<std::string_view> seen;
  for (EntityKind k : all_entity_kinds()) {
    Json j = k;
    ASSERT_TRUE(j.is_string());
    // insert reports false for a name already in the set, so two kinds with one name are caught
    // here, where a round trip alone might only show a wrong kind.
    EXPECT_TRUE(seen.insert(entity_kind_name(k)).second) << "duplicate name";
    auto back = entity_kind_from_json(j);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, k);
  }
  EXPECT_EQ(entity_kind_from_json(Json("NISS")), EntityKind::Niss);
  // A kind may also be written as an object whose one key is the name and whose value is null.
  EXPECT_EQ(entity_kind_from_json(Json::parse(R"({"NISS":null})")), EntityKind::Niss);

  // Reading does not fold case, trim blanks or accept numbers. In the object form a value other
  // than null or a second key is refused.
  for (const char* bad : {R"("niss")", R"("Niss")", R"("NISS ")", R"("SOCIAL")", R"(4)", R"(null)",
                          R"({"NISS":1})", R"({"NISS":null,"IBAN":null})", R"(["NISS"])"}) {
    EXPECT_FALSE(entity_kind_from_json(Json::parse(bad)).has_value()) << bad;
  }
  // The error must quote the rejected text and list accepted names; one kind of value 0 and one of
  // value 46 are looked for.
  const auto err = entity_kind_from_json(Json("niss")).error();
  EXPECT_NE(err.find("`niss`"), std::string::npos) << err;
  EXPECT_NE(err.find("`PATIENT_NAME`"), std::string::npos) << err;
  EXPECT_NE(err.find("`CLASS_CODE`"), std::string::npos) << err;
}

TEST(ClinicalDateModeJson, RoundTripsAndRejectsOtherCase) {
  for (auto mode : {ClinicalDateMode::MonthYear, ClinicalDateMode::Relative}) {
    EXPECT_EQ(clinical_date_mode_from_json(clinical_date_mode_json(mode)), mode);
  }
  EXPECT_EQ(dump_json(clinical_date_mode_json(ClinicalDateMode::MonthYear)), R"("month_year")");
  // The object form with null works for modes too, while a change of case is refused.
  EXPECT_EQ(clinical_date_mode_from_json(Json::parse(R"({"relative":null})")), ClinicalDateMode::Relative);
  for (const char* bad : {R"("MONTH_YEAR")", R"("Relative")", R"("monthly")", R"(true)"}) {
    EXPECT_FALSE(clinical_date_mode_from_json(Json::parse(bad)).has_value()) << bad;
  }
  const auto err = clinical_date_mode_from_json(Json("RELATIVE")).error();
  EXPECT_NE(err.find("`month_year`"), std::string::npos) << err;
  EXPECT_NE(err.find("`relative`"), std::string::npos) << err;
}

TEST(DetectedSpanJson, ExactBytesInFixedKeyOrder) {
  // The kind is written by its name, "DOB_AGE", and not by its key. The confidence must appear as
  // 0.95: widened to double, 0.95f would print as 0.949999988 and more digits.
  DetectedSpan span{.id = "0f8fad5b-d9cb-469f-a165-70867728950e",
                    .start_byte = 3,
                    .end_byte = 17,
                    .start_utf16 = 2,
                    .end_utf16 = 16,
                    .kind = EntityKind::DobAge,
                    .risk = RiskTier::Indirect,
                    .source = SpanSource::Pass2,
                    .confidence = 0.95f,
                    .replacement = "[AGE: mid 40s]",
                    .active = true};
  EXPECT_EQ(dump_json(detected_span_json(span)),
            R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","startByte":3,"endByte":17,"startUtf16":2,)"
            R"("endUtf16":16,"kind":"DOB_AGE","risk":"indirect","source":"pass2","confidence":0.95,)"
            R"("replacement":"[AGE: mid 40s]","active":true})");

  struct Case {
    float confidence;
    SpanSource source;
    bool active;
    std::string_view expected_tail;
  };
  // A whole confidence keeps its ".0". JSON has no NaN or infinity, so both become null.
  const Case cases[] = {
      {1.0f, SpanSource::Pass1, false, R"("source":"pass1","confidence":1.0,"replacement":"[NISS]","active":false})"},
      {std::numeric_limits<float>::quiet_NaN(), SpanSource::Manual, true,
       R"("source":"manual","confidence":null,"replacement":"[NISS]","active":true})"},
      {std::numeric_limits<float>::infinity(), SpanSource::Pass2, true,
       R"("source":"pass2","confidence":null,"replacement":"[NISS]","active":true})"},
  };
  for (const Case& c : cases) {
    // Unnamed fields keep their defaults, so only the end of the record is compared. Json(s) uses
    // the implicit conversion, which must give the same form as detected_span_json.
    DetectedSpan s{.id = "x", .kind = EntityKind::Niss, .source = c.source, .confidence = c.confidence,
                   .replacement = "[NISS]", .active = c.active};
    const std::string out = dump_json(Json(s));
    EXPECT_TRUE(out.ends_with(c.expected_tail)) << out;
  }
}

// The streamed record is the value's own text, whatever the span holds.
TEST(DetectedSpanJson, WrittenRecordMatchesTheValue) {
  // Chosen to strain both writers: the largest 64-bit value, which a signed integer or a double
  // cannot hold exactly, quotes and a newline that need escaping, a NaN, and a lone \xc3 that
  // begins a UTF-8 character without ending it.
  const DetectedSpan spans[] = {
      {.id = "a", .start_byte = 18446744073709551615u, .kind = EntityKind::DobAge, .confidence = 0.7f,
       .replacement = "[AGE: \"mid\" 40s]\n"},
      {.id = "b", .kind = EntityKind::Niss, .source = SpanSource::Manual,
       .confidence = std::numeric_limits<float>::quiet_NaN(), .replacement = "cut \xc3", .active = false},
  };
  for (const DetectedSpan& span : spans) {
    // Each span gets a new writer, so take() returns just that record.
    JsonWriter w;
    write_detected_span(w, span);
    EXPECT_EQ(w.take(), dump_json(detected_span_json(span))) << span.id;
  }
}

// The texts before the detail are part of what callers see; the scrub passes such a message on
// unchanged.
TEST(Pass2ErrorText, DisplayTextsAppendTheDetail) {
  EXPECT_EQ(Pass2Error::model_not_found("/m").message(), "model directory or required artifact not found: /m");
  EXPECT_EQ(Pass2Error::config_parse("x").message(), "failed to parse model config: x");
  EXPECT_EQ(Pass2Error::tokenizer("y").message(), "tokenizer error: y");
  EXPECT_EQ(Pass2Error::onnx_runtime("z").message(), "ONNX Runtime error: z");
}

TEST(Utf16Offsets, FloorsToCharacterStartsAndCountsSurrogatePairs) {
  struct Case {
    std::string_view text;
    std::uint64_t byte;
    std::uint64_t expected;
  };
  // In the text "a", emoji, "b" the emoji fills bytes 1 to 4. Byte 5 gives 1 + 2 = 3 units, and
  // byte 3 falls back to byte 1 and gives 1. Bytes past the end count as the end. The literal is
  // split before "b" because b is a hex digit and would be read as part of the \x80 escape.
  const Case cases[] = {
      {"", 5, 0},
      {"abc", 10, 3},
      {"\xC3\xA9!", 1, 0},           // inside é: floored to its start
      {"\xC3\xA9!", 2, 1},
      {"a\xF0\x9F\x98\x80" "b", 5, 3},  // emoji counts 2
      {"a\xF0\x9F\x98\x80" "b", 6, 4},
      {"a\xF0\x9F\x98\x80" "b", 3, 1},  // inside the emoji
  };
  for (const Case& c : cases) {
    EXPECT_EQ(byte_to_utf16_offset(c.text, c.byte), c.expected) << c.text << " @" << c.byte;
    // A new cursor per case makes this its first request, with nothing cached yet.
    Utf16Cursor cursor(c.text);
    EXPECT_EQ(cursor.offset(c.byte), c.expected) << c.text << " @" << c.byte;
  }
}

TEST(Utf16Offsets, CursorAnswersBackwardRequestsWithoutLosingItsCache) {
  const std::string text = "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 caf\xC3\xA9 ok";  // é t é ' ' 😀 ' ' c a f é ' ' o k
  Utf16Cursor cursor(text);
  // The requests go forward, back and forward again: byte 10 is unit 6, byte 4 lies inside the
  // second é and gives 2, and byte 12 is unit 8. A cursor that lost its place on the way back
  // would fail at the third.
  EXPECT_EQ(cursor.offset(10), byte_to_utf16_offset(text, 10));
  EXPECT_EQ(cursor.offset(4), byte_to_utf16_offset(text, 4));
  EXPECT_EQ(cursor.offset(12), byte_to_utf16_offset(text, 12));
  // Starts again from 0 with the used cursor and runs two bytes past the end.
  for (std::uint64_t b = 0; b <= text.size() + 2; ++b) {
    EXPECT_EQ(cursor.offset(b), byte_to_utf16_offset(text, b)) << b;
  }
}

TEST(SanitizeSpanBounds, WidensToWholeCharactersAndDropsEmptySpans) {
  const std::string_view text = "a\xC3\xA9";  // a é
  using Bounds = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
  struct Case {
    std::uint64_t start, end;
    Bounds expected;
  };
  // The text has three bytes, with é at 1 and 2. An end inside é moves up to 3 and a start inside
  // it moves down to 1, so a range only grows to whole characters. An end of 9 is cut to 3, while
  // a range that is empty, inverted or wholly past the end gives nullopt.
  const Case cases[] = {
      {1, 2, Bounds{{1, 3}}}, {0, 0, std::nullopt}, {2, 1, std::nullopt}, {5, 9, std::nullopt},
      {2, 3, Bounds{{1, 3}}}, {0, 9, Bounds{{0, 3}}}, {1, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitize_span_bounds(text, c.start, c.end), c.expected) << c.start << "," << c.end;
  }
  // A stray continuation byte at the very start: an end of 0 stays 0.
  EXPECT_EQ(sanitize_span_bounds("\x80" "ab", 0, 0), std::nullopt);
}

}  // namespace
}  // namespace quorvel::core
