// Restoring an AI answer, and session expiry.
#include "vault_fixture.hpp"

#include <quorvel/vault/session_vault.hpp>
#include <quorvel/vault/vault_json.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace quorvel::vault {
namespace {

using core::EntityKind;
using testing::result_of;
using namespace std::chrono_literals;

// [PERSON_1] Jan Maes, [PERSON_2] Zoë 😀 Claes, [EMAIL_1] a@b.be
class Rehydrate : public ::testing::Test {
 protected:
  // Runs before each test, so every test gets a freshly filled vault with these same three
  // placeholders.
  void SetUp() override {
    vault.ingest_ai_safe(result_of({{"Jan Maes"}, {"Zoë 😀 Claes"}, {"a@b.be", EntityKind::Email}}), false,
                         std::nullopt, nullptr);
  }
  SessionVault vault;
};

// Offsets are half-open and count positions in the restored text, also for unknown placeholders,
// which stay there unchanged. The placeholder is only a view, so the result given to restored() or
// unknown() must outlive the returned list.
struct Expected {
  std::string_view placeholder;
  std::uint64_t start_byte, end_byte, start_utf16, end_utf16;
  friend bool operator==(const Expected&, const Expected&) = default;
};

// Leaves out the original, so that restorations and unknown placeholders can be compared in the
// same form.
std::vector<Expected> restored(const RehydrateResult& r) {
  std::vector<Expected> out;
  for (const auto& s : r.restorations) out.push_back({s.placeholder, s.start_byte, s.end_byte, s.start_utf16, s.end_utf16});
  return out;
}
std::vector<Expected> unknown(const RehydrateResult& r) {
  std::vector<Expected> out;
  for (const auto& u : r.unknown_placeholders) out.push_back({u.placeholder, u.start_byte, u.end_byte, u.start_utf16, u.end_utf16});
  return out;
}

TEST_F(Rehydrate, AnswersWithAndWithoutPlaceholders) {
  struct Case {
    std::string_view answer;
    std::string_view text;
    std::vector<Expected> restorations;
    std::vector<Expected> unknowns;
  };
  // In the first case the second tag starts at byte 19 of the answer but at 17 of the restored
  // text, because "Jan Maes" is two bytes shorter than "[PERSON_1]". In "[[PERSON_1]]" the outer
  // bracket starts no placeholder, yet the one right behind it must still be found. "[A]" has a
  // single character inside, which is too short for the shape.
  const Case cases[] = {
      {"See [PERSON_1] and [PERSON_1].", "See Jan Maes and Jan Maes.",
       {{"[PERSON_1]", 4, 12, 4, 12}, {"[PERSON_1]", 17, 25, 17, 25}}, {}},
      {"[PERSON_1][EMAIL_1]", "Jan Maesa@b.be", {{"[PERSON_1]", 0, 8, 0, 8}, {"[EMAIL_1]", 8, 14, 8, 14}}, {}},
      {"[[PERSON_1]]", "[Jan Maes]", {{"[PERSON_1]", 1, 9, 1, 9}}, {}},
      // Not placeholder-shaped: left alone, not reported.
      {"[person_1] [PERSON 1] [ PERSON_1 ] [A] [PERSON_1 [] ]", "[person_1] [PERSON 1] [ PERSON_1 ] [A] [PERSON_1 [] ]",
       {}, {}},
      // 37 characters inside fit, 38 do not.
      {"[ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890] [ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678901]",
       "[ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890] [ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678901]",
       {}, {{"[ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890]", 0, 39, 0, 39}}},
      // Engine tags and user tags have the shape but were never issued.
      {"[PATIENT] met [PERSON_1] and [REDACTED]", "[PATIENT] met Jan Maes and [REDACTED]",
       {{"[PERSON_1]", 14, 22, 14, 22}}, {{"[PATIENT]", 0, 9, 0, 9}, {"[REDACTED]", 27, 37, 27, 37}}},
      {"", "", {}, {}},
      {"no tags at all, ünïcode ok", "no tags at all, ünïcode ok", {}, {}},
  };
  // All cases can share one vault because rehydrate leaves it as it was.
  for (const Case& c : cases) {
    const RehydrateResult r = vault.rehydrate(c.answer);
    EXPECT_EQ(r.restored_text.view(), c.text) << c.answer;
    EXPECT_EQ(restored(r), c.restorations) << c.answer;
    EXPECT_EQ(unknown(r), c.unknowns) << c.answer;
  }
}

TEST_F(Rehydrate, OffsetsAfterCharactersOutsideTheBasicPlane) {
  const RehydrateResult r = vault.rehydrate("é [PERSON_2]: [PERSON_9] [PERSON_1]");
  // Offsets are in the restored text. "é " is 3 bytes and 2 UTF-16 units;
  // "Zoë 😀 Claes" is 15 bytes and 12 units (the emoji counts 4 and 2).
  EXPECT_EQ(r.restored_text.view(), "é Zoë 😀 Claes: [PERSON_9] Jan Maes");
  // After [PERSON_2] ends at byte 18 and unit 14, ": " moves both on by 2, to 20 and 16. The
  // unknown tag takes 10 of each, and one blank later "Jan Maes" starts at byte 31 and unit 27.
  EXPECT_EQ(restored(r), (std::vector<Expected>{{"[PERSON_2]", 3, 18, 2, 14}, {"[PERSON_1]", 31, 39, 27, 35}}));
  EXPECT_EQ(unknown(r), (std::vector<Expected>{{"[PERSON_9]", 20, 30, 16, 26}}));
  // Checks the same offsets against the text itself: the byte range must cut out the original, and
  // the UTF-16 offsets must equal a count made from the start of the text.
  for (const auto& s : r.restorations) {
    EXPECT_EQ(r.restored_text.view().substr(s.start_byte, s.end_byte - s.start_byte), s.original.view());
    EXPECT_EQ(s.start_utf16, core::byte_to_utf16_offset(r.restored_text.view(), s.start_byte));
    EXPECT_EQ(s.end_utf16, core::byte_to_utf16_offset(r.restored_text.view(), s.end_byte));
  }
}

// The stored original has the shape of a placeholder itself, in a vault that never issued
// [PERSON_1]. Scanning the inserted text once more would report it as unknown.
TEST_F(Rehydrate, OriginalsAreNotScannedAgain) {
  SessionVault v;
  v.ingest_ai_safe(result_of({{"[PERSON_1]", EntityKind::OtherPii}}), false, std::nullopt, nullptr);
  const RehydrateResult r = v.rehydrate("[REDACTED_1]");
  EXPECT_EQ(r.restored_text.view(), "[PERSON_1]");
  EXPECT_EQ(r.restorations.size(), 1u);
  EXPECT_TRUE(r.unknown_placeholders.empty());
}

// The explicit length 7 keeps the NUL byte and the bracket behind it; without it the string would
// end after five bytes. The placeholder therefore starts at byte 7.
TEST_F(Rehydrate, AnyBytesAreAccepted) {
  // Invalid UTF-8, NUL bytes and unbalanced brackets around a placeholder.
  const std::string answer = std::string("\xff\xfe[[[\0]", 7) + "[PERSON_1]" + "\xc3" + "]]][";
  const RehydrateResult r = vault.rehydrate(answer);
  EXPECT_EQ(r.restored_text.view(), std::string("\xff\xfe[[[\0]", 7) + "Jan Maes" + "\xc3" + "]]][");
  ASSERT_EQ(r.restorations.size(), 1u);
  EXPECT_EQ(r.restorations[0].start_byte, 7u);
}

TEST_F(Rehydrate, JsonOfAnAnswerThatIsNotUtf8) {
  // The restored text keeps the answer's bytes; its JSON form writes each
  // invalid sequence as U+FFFD instead of failing, placeholders restored.
  const RehydrateResult r = vault.rehydrate("\xff[PERSON_1]\xc3");
  std::string out;
  ASSERT_NO_THROW(out = dump_json(rehydrate_result_json(r)));
  const auto doc = parse_json_strict(out);
  ASSERT_TRUE(doc.has_value()) << out;
  EXPECT_EQ((*doc)["restoredText"], "\xef\xbf\xbdJan Maes\xef\xbf\xbd");
  ASSERT_EQ((*doc)["restorations"].size(), 1u);
  EXPECT_EQ((*doc)["restorations"][0]["original"], "Jan Maes");
  // The offset counts bytes of restored_text, where one invalid byte comes before the name. In the
  // JSON string that byte has become the three bytes of U+FFFD, so the offset does not index the
  // JSON string.
  EXPECT_EQ((*doc)["restorations"][0]["startByte"], 1);
}

// Restoring is a pure read: it does not count as activity, so it does not put off the expiry.
TEST_F(Rehydrate, ChangesNothingInTheVault) {
  const auto before = vault.last_activity();
  (void)vault.rehydrate("[PERSON_1]");
  EXPECT_EQ(vault.last_activity(), before);
  EXPECT_EQ(vault.entries().size(), 3u);
}

// With nothing issued, the shape alone decides what is reported, and since nothing is replaced the
// offsets equal those in the answer.
TEST_F(Rehydrate, EmptyVaultKnowsNoPlaceholder) {
  SessionVault empty;
  const RehydrateResult r = empty.rehydrate("[PERSON_1] [EMAIL_1]");
  EXPECT_EQ(r.restored_text.view(), "[PERSON_1] [EMAIL_1]");
  EXPECT_EQ(unknown(r), (std::vector<Expected>{{"[PERSON_1]", 0, 10, 0, 10}, {"[EMAIL_1]", 11, 20, 11, 20}}));
}

TEST_F(Rehydrate, JsonKeyOrder) {
  const RehydrateResult r = vault.rehydrate("[EMAIL_1] [X_9]");
  EXPECT_EQ(dump_json(rehydrate_result_json(r)),
            R"({"restoredText":"a@b.be [X_9]","restorations":[{"startByte":0,"endByte":6,"startUtf16":0,)"
            R"("endUtf16":6,"placeholder":"[EMAIL_1]","original":"a@b.be"}],"unknownPlaceholders":[)"
            R"({"placeholder":"[X_9]","startByte":7,"endByte":12,"startUtf16":7,"endUtf16":12}]})");
}

struct ManualClock {
  std::shared_ptr<Instant> now = std::make_shared<Instant>(Instant{} + 5000s);
  // The lambda copies the pointer and not the instant, so a vault already built sees every later
  // change of *now.
  Clock clock() const {
    return [now = now] { return *now; };
  }
};

TEST(Expiry, CountsWholeSecondsSinceTheLastActivity) {
  ManualClock t;
  SessionVault vault(t.clock());
  // No activity yet: never expired, the whole limit remains.
  EXPECT_FALSE(vault.is_expired(5));
  EXPECT_FALSE(vault.is_expired(0));
  EXPECT_EQ(vault.remaining_secs(5), 300u);

  vault.ingest_ai_safe(result_of({{"Jan Maes"}}), false, std::nullopt, nullptr);
  struct Step {
    std::chrono::milliseconds since_activity;
    bool expired;
    std::uint64_t remaining;
  };
  // Elapsed time is cut to whole seconds: 999 ms counts as 0 and leaves 300, 1000 ms counts as 1
  // and leaves 299. Expiry starts once the elapsed seconds reach the limit, and beyond it the
  // unsigned remainder stays at 0 and does not wrap.
  const Step steps[] = {
      {0ms, false, 300}, {999ms, false, 300}, {1000ms, false, 299}, {299'999ms, false, 1},
      {300'000ms, true, 0}, {301'500ms, true, 0}, {100'000'000ms, true, 0},
  };
  // Fixed before the loop, so that each step counts from the ingest and not from the step before.
  const Instant activity = *t.now;
  for (const Step& s : steps) {
    *t.now = activity + s.since_activity;
    EXPECT_EQ(vault.is_expired(5), s.expired) << s.since_activity.count();
    EXPECT_EQ(vault.remaining_secs(5), s.remaining) << s.since_activity.count();
  }
  // A limit of 0 expires as soon as there was activity.
  *t.now = activity;
  EXPECT_TRUE(vault.is_expired(0));
  EXPECT_EQ(vault.remaining_secs(0), 0u);

  // Touching restarts the count; a wipe stops it.
  *t.now = activity + 250s;
  vault.touch();
  *t.now += 100s;
  // The ingest is now 350 s ago, past the limit of 300 s, but the touch only 100 s, so 200 s
  // remain.
  EXPECT_FALSE(vault.is_expired(5));
  EXPECT_EQ(vault.remaining_secs(5), 200u);
  vault.zeroize();
  EXPECT_FALSE(vault.is_expired(5));
  EXPECT_EQ(vault.remaining_secs(5), 300u);
}

TEST(Expiry, HugeLimitsSaturate) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  ManualClock t;
  SessionVault vault(t.clock());
  // Limits are in minutes. One more than kMax / 60 no longer fits into 64 bits as seconds and
  // gives kMax; kMax / 60 is the largest limit that is still multiplied exactly.
  EXPECT_EQ(vault.remaining_secs(kMax / 60 + 1), kMax);
  EXPECT_EQ(vault.remaining_secs(kMax / 60), kMax / 60 * 60);
  vault.ingest_ai_safe(result_of({{"Jan Maes"}}), false, std::nullopt, nullptr);
  *t.now += 10s;
  // The limit saturates first and the 10 elapsed seconds come off afterwards.
  EXPECT_EQ(vault.remaining_secs(kMax), kMax - 10);
  EXPECT_FALSE(vault.is_expired(kMax));
}

// The clock stands 60 s before the activity. Taken as an unsigned number, that difference would be
// huge and expire the vault at once; it counts as 0, so the full minute remains.
TEST(Expiry, ClockRunningBackwardsCountsAsNoTime) {
  ManualClock t;
  SessionVault vault(t.clock());
  vault.ingest_ai_safe(result_of({{"Jan Maes"}}), false, std::nullopt, nullptr);
  *t.now -= 60s;
  EXPECT_FALSE(vault.is_expired(1));
  EXPECT_EQ(vault.remaining_secs(1), 60u);
}

}  // namespace
}  // namespace quorvel::vault
