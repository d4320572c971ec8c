// Span editing and the session commands.
#include "command_fixture.hpp"

#include "commands/span_edits.hpp"

#include <quorvel/vault/alias_key.hpp>

namespace quorvel::app::testing {
namespace {

using commands::ByteRange;
using SpanCommandsTest = CommandTest;

// Scrubbing this gives two direct spans, the email address first and the IBAN second. The text is
// pure ASCII, so byte and UTF-16 offsets are the same in the tests that use it.
constexpr std::string_view kText = "Mail jan.peeters@example.be, IBAN BE71 0961 2345 6769.";

std::string span_args(const Json& span) { return dump_json(Json{{"spanId", span["id"]}}); }

// Offsets count UTF-16 units with the end exclusive. Without a kind the request carries an
// explicit null, and the span then gets the [REDACTED] tag, as the restore test shows.
std::string add_args(std::uint64_t start, std::uint64_t end, std::optional<std::string> kind = std::nullopt,
                     bool apply = false) {
  Json req = {{"startUtf16", start}, {"endUtf16", end}, {"kind", kind ? Json(*kind) : Json(nullptr)},
              {"applyToMatches", apply}};
  return dump_json(Json{{"req", req}});
}

TEST_F(SpanCommandsTest, TogglingTwiceRestoresTheCleanTextAndCounts) {
  const Json scrubbed = scrub(kText);
  const Json email = scrubbed["spans"][0];
  // Switching the span off puts the original address back into the clean text and lowers the
  // direct count from 2 to 1, leaving the IBAN.
  const Json off = ok("toggle_span", span_args(email));
  EXPECT_NE(off["cleanText"].get<std::string>().find("jan.peeters@example.be"), std::string::npos);
  EXPECT_EQ(off["directCount"], 1);
  const Json on = ok("toggle_span", span_args(email));
  EXPECT_EQ(on["cleanText"], scrubbed["cleanText"]);
  EXPECT_EQ(on["directCount"], 2);
  // An upper-case spelling of the same UUID names the same span.
  std::string upper = email["id"].get<std::string>();
  // The cast to unsigned char is needed because std::toupper is undefined for negative char
  // values. The digits and hyphens of the UUID pass through unchanged.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The second toggle left the span on, so this third one, made through the upper-case id,
  // switches it off and the count falls back to 1.
  EXPECT_EQ(ok("toggle_span", dump_json(Json{{"spanId", upper}}))["directCount"], 1);
}

TEST_F(SpanCommandsTest, UpdateSpanKindSwitchesAnInactiveSpanOnWithTheKindsTagAndRisk) {
  const Json email = scrub(kText)["spans"][0];
  // Switches the span off first, so that the active flag checked below can only have been set by
  // the change of kind.
  ok("toggle_span", span_args(email));
  const Json r = ok("update_span_kind", dump_json(Json{{"spanId", email["id"]}, {"kind", "ORGANIZATION"}}));
  const Json& span = r["spans"][0];
  EXPECT_EQ(span["kind"], "ORGANIZATION");
  EXPECT_EQ(span["risk"], "indirect");
  EXPECT_EQ(span["replacement"], "[ORG]");
  EXPECT_EQ(span["active"], true);
  // A change of kind keeps the record of where the span came from; it doesn't turn a detected span
  // into a manual one.
  EXPECT_EQ(span["source"], "pass1");
  EXPECT_EQ(r["indirectCount"], 1);
  // Calling rfind with position 0 tests for a prefix only, which leaves the detail after the colon
  // free to change.
  EXPECT_EQ(error("update_span_kind", dump_json(Json{{"spanId", email["id"]}, {"kind", "NOT_A_KIND"}})).rfind(
                "invalid args `kind` for command `update_span_kind`: ", 0),
            0u);
}

TEST_F(SpanCommandsTest, AnEmptyVault) {
  const std::string id = R"({"spanId":"8f0d5e0e-3d6c-4b8a-9a57-1f4e3e2a9b10"})";
  EXPECT_EQ(error("toggle_span", id), "Span not found");
  // The session text is empty, so offset 0 is its only valid one. These three calls pin the order
  // of the checks: 2 to 2 fails on the range although both offsets are out of bounds, 1 to 2 fails
  // on the start before the end is looked at, and 0 to 1 gets as far as the end.
  EXPECT_EQ(error("add_manual_span", add_args(0, 1)), "Invalid UTF-16 end offset");
  EXPECT_EQ(error("add_manual_span", add_args(1, 2)), "Invalid UTF-16 start offset");
  EXPECT_EQ(error("add_manual_span", add_args(2, 2)), "Invalid selection range");
  EXPECT_EQ(error("copy_clean_text"), "No anonymized text to copy");
  EXPECT_EQ(ok("get_vault_entries"), Json::array());
  EXPECT_EQ(ok("clear_memory"), true);
  // The command announces the wipe even when there was nothing to clear, unlike the tray item,
  // which stays silent on an empty session.
  EXPECT_EQ(host_.event_names(), (std::vector<std::string>{"vault-cleared"}));
}

TEST_F(SpanCommandsTest, Utf16OffsetsAroundACharacterOutsideTheBasicPlane) {
  // The literal is split before the b because a hex escape takes in every hex digit that follows,
  // and b is one. The emoji fills bytes 1 to 5 and UTF-16 units 1 to 3, so b starts at byte 5 but
  // at unit 3.
  const std::string text = "a\xF0\x9F\x98\x80" "b";  // a😀b
  struct Case {
    std::uint64_t utf16;
    std::optional<std::uint64_t> byte;
  };
  // Unit 2 falls between the two surrogates and has no byte offset. Unit 4 is the end of the text
  // and maps to its size, 6, while unit 5 lies past the end.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, std::nullopt}, Case{3, 5}, Case{4, 6}, Case{5, std::nullopt}}) {
    EXPECT_EQ(commands::utf16_to_byte_offset(text, c.utf16), c.byte) << c.utf16;
  }
  EXPECT_EQ(commands::utf16_to_byte_offset("", 0), 0u);
  EXPECT_EQ(commands::utf16_to_byte_offset("", 1), std::nullopt);

  scrub(text);
  // Units 1 to 3 cover exactly the emoji, so the span is stored as bytes 1 to 5 and the letters on
  // both sides survive.
  const Json added = ok("add_manual_span", add_args(1, 3, "PERSON_NAME"));
  ASSERT_EQ(added["spans"].size(), 1u);
  EXPECT_EQ(added["spans"][0]["startByte"], 1);
  EXPECT_EQ(added["spans"][0]["endByte"], 5);
  EXPECT_EQ(added["cleanText"], "a[PERSON]b");
  // Starts again without the manual span, so the two errors below come from offsets that split the
  // surrogate pair and not from an overlap.
  ok("clear_memory");
  scrub(text);
  EXPECT_EQ(error("add_manual_span", add_args(2, 4)), "Invalid UTF-16 start offset");
  EXPECT_EQ(error("add_manual_span", add_args(1, 2)), "Invalid UTF-16 end offset");
}

TEST(ManualSpanCandidates, MatchesOfTheSelection) {
  struct Case {
    std::string_view text;
    std::uint64_t start, end;
    bool apply;
    // The selection comes first, then the other matches from left to right. In "aaaa" with 1 to 3
    // selected, the scan gives 0 to 2 and 2 to 4. Both overlap the selection but are still listed,
    // since overlaps with spans are settled later, in add_manual_spans.
    std::vector<ByteRange> expected;
  };
  const Case cases[] = {
      // Every exact occurrence, inside words too, left to right; case matters.
      {"Jan met Jan en Janssens, jan", 0, 3, true, {{0, 3}, {8, 11}, {15, 18}}},
      {"Jan met Jan", 0, 3, false, {{0, 3}}},
      // One letter (with blanks around it) is not searched for.
      {"a b a b", 0, 1, true, {{0, 1}}},
      {"a b a b", 1, 4, true, {{1, 4}}},
      // Matches do not overlap each other.
      {"aaaa", 1, 3, true, {{1, 3}, {0, 2}, {2, 4}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commands::manual_span_candidates(c.text, c.start, c.end, c.apply), c.expected) << c.text;
  }
}

TEST(ManualSpanCandidates, ActiveSpansBlockAndInactiveOnesAreReplaced) {
  const std::string text = "aaaa";
  std::vector<core::DetectedSpan> spans;
  // The candidates arrive as 1 to 3, 0 to 2 and 2 to 4. The first becomes an active span and then
  // blocks the other two, so the order of the list decides which one wins.
  commands::add_manual_spans(spans, text, commands::manual_span_candidates(text, 1, 3, true),
                             core::EntityKind::OtherPii, "[REDACTED]");
  ASSERT_EQ(spans.size(), 1u) << "0..2 and 2..4 overlap the new active span";
  EXPECT_EQ(spans[0].start_byte, 1u);

  spans[0].active = false;
  // The new range overlaps the old span at byte 1. That span is inactive now, so it is removed
  // rather than blocking, and one span remains.
  commands::add_manual_spans(spans, text, {{0, 2}}, core::EntityKind::PersonName, "[PERSON]");
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].start_byte, 0u);
  EXPECT_EQ(spans[0].kind, core::EntityKind::PersonName);
  EXPECT_EQ(spans[0].source, core::SpanSource::Manual);

  // Sorted by (start, end); equal keys keep their order.
  commands::add_manual_spans(spans, "abcdefgh", {{5, 6}}, core::EntityKind::Email, "[EMAIL]");
  // Added last although it starts before the span at 5, so the starts 0, 3, 5 show that the list
  // is put in order and not just appended to.
  commands::add_manual_spans(spans, "abcdefgh", {{3, 4}}, core::EntityKind::Email, "[EMAIL]");
  std::vector<std::uint64_t> starts;
  for (const auto& s : spans) starts.push_back(s.start_byte);
  EXPECT_EQ(starts, (std::vector<std::uint64_t>{0, 3, 5}));
}

TEST_F(SpanCommandsTest, ApplyToMatchesThroughTheCommand) {
  scrub("Jan met Jan en Janssens");
  // The name is found at 0, 8 and 15, the last time inside "Janssens", so three spans are added
  // and "ssens" stays readable after the third tag.
  const Json r = ok("add_manual_span", add_args(0, 3, "PERSON_NAME", true));
  EXPECT_EQ(r["cleanText"], "[PERSON] met [PERSON] en [PERSON]ssens");
  // A selection over an active span adds nothing and still succeeds.
  EXPECT_EQ(ok("add_manual_span", add_args(1, 2))["spans"].size(), 3u);
}

TEST_F(SpanCommandsTest, RestoreReportsTheUnnumberedTagOfAManualSpanAsUnknown) {
  scrub(kText);
  ok("add_manual_span", add_args(0, 4));
  // The numbered [EMAIL_1] leads back to one original value and is replaced. The manual span over
  // "Mail" has a tag without a number, so it stays in the text as it is and is listed as unknown.
  const Json r = ok("restore_response", R"({"responseText":"Mail [EMAIL_1] about [REDACTED]."})");
  EXPECT_EQ(r["restoredText"], "Mail jan.peeters@example.be about [REDACTED].");
  ASSERT_EQ(r["unknownPlaceholders"].size(), 1u);
  EXPECT_EQ(r["unknownPlaceholders"][0]["placeholder"], "[REDACTED]");
}

TEST_F(SpanCommandsTest, CopyCleanText) {
  const Json scrubbed = scrub(kText);
  host_.fail_clipboard_write("clipboard is busy");
  EXPECT_EQ(error("copy_clean_text"), "Clipboard write failed: clipboard is busy");
  // The scripted failure lasts until it is cleared, so without this call the copy below would fail
  // as well.
  host_.fail_clipboard_write(std::nullopt);
  const std::string clean = scrubbed["cleanText"];
  // The command returns the length of the text it copied.
  EXPECT_EQ(ok("copy_clean_text"), clean.size());
  EXPECT_EQ(host_.clipboard(), clean);
}

TEST_F(SpanCommandsTest, ClearMemoryWipesTheSessionDocumentAndApprovalsButKeepsTheEngine) {
  scrub(kText);
  write_file(data_.path() / "a.txt", "x");
  ASSERT_TRUE(approve_input_path(state(), data_.path() / "a.txt"));
  if (auto bytes = state().source_document_bytes.lock()) **bytes = WipedBuffer::from(std::string_view("%PDF"));
  // Moves the domain away from its default, so that finding "general" after the wipe proves a
  // reset.
  if (auto d = state().active_domain.lock()) (*d)->primary_pack = "legal";
  host_.clear_events();
  EXPECT_EQ(ok("create_or_wipe_session"), true);
  EXPECT_EQ(ok("get_app_status")["hasActiveSession"], false);
  EXPECT_TRUE((*state().approved_input_paths.lock())->empty());
  EXPECT_FALSE(**state().source_document_bytes.lock());
  EXPECT_EQ(ok("get_app_status")["activeDomain"]["primaryPack"], "general");
  EXPECT_EQ(host_.event_names(), (std::vector<std::string>{"vault-cleared"}));
  // Done last because the vault can't be locked normally after this. The command must then report
  // the error instead of claiming that the memory was cleared.
  state().vault->poison();
  EXPECT_EQ(error("clear_memory"), "vault lock poisoned");
}

TEST(DefaultTagForKind, EveryKindsTagAndRisk) {
  // The kind table: tag and default risk, in kind order.
  const std::pair<const char*, bool> table[] = {
      {"[PATIENT]", true},     {"[DOCTOR]", true},       {"[RELATIVE]", true},     {"[PERSON]", true},
      {"[NISS]", true},        {"[RIZIV]", true},        {"[IBAN]", true},         {"[PHONE]", true},
      {"[EMAIL]", true},       {"[DOSSIER_ID]", true},   {"[ADDRESS]", true},      {"[MUNICIPALITY]", false},
      {"[HOSPITAL]", false},   {"[EMPLOYER]", false},    {"[AGE]", false},         {"[DATE]", false},
      {"[REDACTED]", false},   {"[ORG]", false},         {"[USER]", true},         {"[IP]", true},
      {"[URL_TOKEN]", true},   {"[SECRET]", true},       {"[NPI]", true},          {"[NHS]", true},
      {"[PARTY]", true},       {"[COUNSEL]", true},      {"[JUDGE]", true},        {"[CASE]", true},
      {"[PARCEL]", true},      {"[VAT]", true},          {"[CORP_REG]", true},     {"[ACCT_HOLDER]", true},
      {"[BENEFICIARY]", true}, {"[COUNTERPARTY]", true}, {"[TAX_ENTITY]", true},   {"[SWIFT]", true},
      {"[CARD]", true},        {"[SSN]", true},          {"[EIN]", true},          {"[SIN]", true},
      {"[NINO]", true},        {"[STUDENT]", true},      {"[GUARDIAN]", true},     {"[TEACHER]", true},
      {"[SCHOOL]", false},     {"[STUDENT_ID]", true},   {"[CLASS]", false},
  };
  // Adding a kind without adding a row here breaks the build, instead of letting the loop below
  // read past the end of the table.
  static_assert(std::size(table) == core::kEntityKindCount);
  for (core::EntityKind kind : core::all_entity_kinds()) {
    // The kind's numeric value is the row index, so the rows must follow the order of the enum.
    // Swapping two kinds there without swapping their rows makes the checks below fail.
    const auto& [tag, direct] = table[static_cast<std::size_t>(kind)];
    EXPECT_EQ(commands::default_tag_for_kind(kind), tag);
    EXPECT_EQ(core::default_risk(kind), direct ? core::RiskTier::Direct : core::RiskTier::Indirect) << tag;
  }
}

}  // namespace
}  // namespace quorvel::app::testing
