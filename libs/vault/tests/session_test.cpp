// The session as a whole: what an ingest stores, re-rendering after span
// edits, touching, and the wipe.
#include "vault_fixture.hpp"

#include <quorvel/vault/session_vault.hpp>
#include <quorvel/vault/vault_json.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvel::vault {
namespace {

using core::EntityKind;
using testing::make_span;
using testing::Mention;
using testing::result_of;
using namespace std::chrono_literals;

// A clock the test moves by hand.
struct ManualClock {
  // Shared between this struct and each clock made from it, so advance() also moves the time of a
  // vault that was built earlier.
  std::shared_ptr<Instant> now = std::make_shared<Instant>(Instant{} + 1000s);
  Clock clock() const {
    return [now = now] { return *now; };
  }
  // Can be const because it changes the instant pointed to and not the pointer.
  void advance(std::chrono::steady_clock::duration d) const { *now += d; }
};

TEST(Session, IngestStoresTextSpansAndStatistics) {
  core::ScrubResult r = result_of({{"Jan Maes", EntityKind::PatientName}, {"BE71 0961", EntityKind::Iban}});
  r.original_text.insert(0, "Dear ");  // shift the spans by 5 bytes
  for (auto& s : r.spans) {
    s.start_byte += 5;
    s.end_byte += 5;
  }
  r.pass1_ms = 12;
  r.pass2_ms = 34;
  r.direct_count = 2;
  r.indirect_count = 1;
  ManualClock t;
  SessionVault vault(t.clock());
  vault.ingest_ai_safe(std::move(r), true, 3, nullptr);

  EXPECT_EQ(vault.source_text(), "Dear Jan Maes ; BE71 0961");
  EXPECT_EQ(vault.clean_text(), "Dear [PATIENT_1] ; [IBAN_1]");
  EXPECT_EQ(vault.pass1_ms(), 12u);
  EXPECT_EQ(vault.pass2_ms(), 34u);
  EXPECT_EQ(vault.direct_count(), 2u);
  EXPECT_EQ(vault.indirect_count(), 1u);
  EXPECT_TRUE(vault.ocr_used());
  EXPECT_EQ(vault.page_count(), 3u);
  EXPECT_EQ(vault.last_activity(), *t.now);
  EXPECT_TRUE(vault.has_content());

  // Entries come sorted by placeholder, so [IBAN_1] is listed first although its mention comes
  // second in the text.
  EXPECT_EQ(dump_json(vault_entries_json(vault.entries())),
            R"([{"placeholder":"[IBAN_1]","original":"BE71 0961"},{"placeholder":"[PATIENT_1]","original":"Jan Maes"}])");
}

// Content and activity are separate: the second ingest leaves no content, but it still sets the
// time of the last activity, so the idle limit keeps running.
TEST(Session, EmptyResultStillCountsAsActivity) {
  ManualClock t;
  SessionVault vault(t.clock());
  core::ScrubResult r;
  r.original_text = "nothing to hide";
  vault.ingest_ai_safe(std::move(r), false, std::nullopt, nullptr);
  EXPECT_EQ(vault.clean_text(), "nothing to hide");
  EXPECT_TRUE(vault.entries().empty());
  EXPECT_TRUE(vault.last_activity().has_value());

  vault.ingest_ai_safe(core::ScrubResult{}, false, std::nullopt, nullptr);
  EXPECT_FALSE(vault.has_content());
  EXPECT_TRUE(vault.last_activity().has_value());
}

// The spans cover "Jan Maes" (0 to 8) and "Maes Claes" (4 to 14) and share bytes 4 to 8. Their
// keys and surnames differ, so each gets a number, but the shared bytes cannot be replaced twice.
TEST(Session, OverlappingSpansBothGetEntriesButRenderOnce) {
  core::ScrubResult r;
  r.original_text = "Jan Maes Claes rest";
  r.spans = {make_span(r.original_text, 0, 8, EntityKind::PersonName),
             make_span(r.original_text, 4, 14, EntityKind::PersonName)};
  SessionVault vault;
  vault.ingest_ai_safe(std::move(r), false, std::nullopt, nullptr);
  ASSERT_EQ(vault.entries().size(), 2u);
  EXPECT_EQ(vault.spans()[1].replacement, "[PERSON_2]");
  EXPECT_TRUE(vault.clean_text().starts_with("[PERSON_1]"));
}

// The text has 9 bytes. One span ends at 40, one ends before it starts, and one ends at byte 3,
// between the two bytes of "ë". None of them yields a readable original, so they keep their tag,
// get no entry and use up no number: the good span still becomes [PERSON_1].
TEST(Session, SpansThatCannotBeReadAreLeftAlone) {
  core::ScrubResult r;
  r.original_text = "Zoë Maes";  // "ë" is bytes 2..3
  auto beyond = make_span(r.original_text, 4, 40, EntityKind::PersonName);
  auto reversed = make_span(r.original_text, 5, 4, EntityKind::PersonName);
  auto inside_char = make_span(r.original_text, 0, 3, EntityKind::PersonName);
  auto good = make_span(r.original_text, 5, 9, EntityKind::PersonName);
  r.spans = {beyond, reversed, inside_char, good};
  SessionVault vault;
  vault.ingest_ai_safe(std::move(r), false, std::nullopt, nullptr);
  EXPECT_EQ(vault.spans()[0].replacement, "[ENGINE_TAG]");
  EXPECT_EQ(vault.spans()[1].replacement, "[ENGINE_TAG]");
  EXPECT_EQ(vault.spans()[2].replacement, "[ENGINE_TAG]");
  EXPECT_EQ(vault.spans()[3].replacement, "[PERSON_1]");
  ASSERT_EQ(vault.entries().size(), 1u);
  EXPECT_EQ(vault.entries()[0].original.view(), "Maes");
}

// Nothing carries over from the earlier ingest. "Jan Maes" had number 1 there and gets 2 here
// because "Piet Peeters" now comes first, and the page count of 2 is gone as well.
TEST(Session, NextIngestStartsAFreshSession) {
  SessionVault vault;
  vault.ingest_ai_safe(result_of({{"Jan Maes"}, {"Anna Claes"}}), false, 2, nullptr);
  vault.ingest_ai_safe(result_of({{"Piet Peeters"}, {"Jan Maes"}}), false, std::nullopt, nullptr);
  EXPECT_EQ(vault.clean_text(), "[PERSON_1] ; [PERSON_2]");
  const auto entries = vault.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].original.view(), "Piet Peeters");
  EXPECT_EQ(entries[1].original.view(), "Jan Maes");
  EXPECT_EQ(vault.page_count(), std::nullopt);
}

TEST(Session, RebuildAfterSpanEditsAndTouch) {
  ManualClock t;
  SessionVault vault(t.clock());
  vault.ingest_ai_safe(result_of({{"Jan Maes"}, {"Anna Claes"}}), false, std::nullopt, nullptr);
  t.advance(90s);
  // The spans are edited in place and rebuild_clean_text renders them: an inactive span shows its
  // source text again, and an active one shows whatever replacement it holds, issued or not.
  vault.spans()[1].active = false;
  vault.spans()[0].replacement = "[NAME]";
  const WipedBuffer rebuilt = vault.rebuild_clean_text();
  EXPECT_EQ(rebuilt.view(), "[NAME] ; Anna Claes");
  EXPECT_EQ(vault.clean_text(), "[NAME] ; Anna Claes");
  // The rebuild counts as activity, since the last activity has moved on by the 90 s since the
  // ingest.
  EXPECT_EQ(vault.last_activity(), *t.now);
  // The mapping is untouched by edits.
  EXPECT_EQ(vault.entries().size(), 2u);

  t.advance(5s);
  vault.touch();
  EXPECT_EQ(vault.last_activity(), *t.now);

  vault.zeroize();
  // On a wiped vault neither a touch nor a rebuild starts the clock again; otherwise an empty
  // vault could expire.
  vault.touch();
  EXPECT_EQ(vault.last_activity(), std::nullopt);
  EXPECT_EQ(vault.rebuild_clean_text().view(), "");
  EXPECT_EQ(vault.last_activity(), std::nullopt);
}

TEST(Session, ZeroizeReturnsToTheEmptyStateAndRestartsCounters) {
  SessionVault vault;
  vault.ingest_ai_safe(result_of({{"Jan Maes"}, {"BE12", EntityKind::Iban}}), true, 4, nullptr);
  vault.zeroize();
  EXPECT_FALSE(vault.has_content());
  EXPECT_EQ(vault.source_text(), "");
  EXPECT_EQ(vault.clean_text(), "");
  EXPECT_TRUE(vault.spans().empty());
  EXPECT_TRUE(vault.entries().empty());
  EXPECT_FALSE(vault.ocr_used());
  EXPECT_EQ(vault.page_count(), std::nullopt);
  EXPECT_EQ(vault.pass1_ms() + vault.pass2_ms() + vault.direct_count() + vault.indirect_count(), 0u);
  // The mapping is gone, so a placeholder issued before the wipe is reported as unknown.
  EXPECT_EQ(vault.rehydrate("[PERSON_1]").unknown_placeholders.size(), 1u);

  vault.zeroize();  // harmless on an empty vault
  vault.ingest_ai_safe(result_of({{"Anna Claes"}}), false, std::nullopt, nullptr);
  EXPECT_EQ(vault.clean_text(), "[PERSON_1]");
}

// Every sensitive buffer is seen by the observer just before release; at
// that moment its whole storage, spare capacity included, must be zero.
TEST(Session, WipeZeroesTextsAndOriginalsBeforeRelease) {
  const std::vector<Mention> mentions = {{"Jan Maes"}, {"Anna Claes"}, {"BE71 0961 2345", EntityKind::Iban}};
  // Totals over the buffers reported to the observer; nonzero counts the bytes that still held
  // something at that moment.
  struct Seen {
    std::size_t buffers = 0;
    std::size_t bytes = 0;
    std::size_t nonzero = 0;
  };
  // Shared with the observer, which the vault keeps and calls for the last time from its
  // destructor, at the end of the block below.
  auto seen = std::make_shared<Seen>();
  auto observer = [seen](const char* storage, std::size_t capacity) {
    ++seen->buffers;
    seen->bytes += capacity;
    // Reads up to the capacity and not just the size, so leftovers behind the end of a text are
    // counted too.
    seen->nonzero += static_cast<std::size_t>(std::count_if(storage, storage + capacity, [](char c) { return c != 0; }));
  };

  {
    SessionVault vault;
    vault.observe_wipes_for_testing(observer);
    vault.ingest_ai_safe(result_of(mentions), false, std::nullopt, nullptr);
    // Has to be taken before the wipe, which leaves both texts empty.
    const std::size_t text_bytes = vault.source_text().size() + vault.clean_text().size();
    vault.zeroize();
    EXPECT_EQ(seen->buffers, 2u + 3u);  // two texts, three originals
    // A lower bound only, because a buffer's capacity may be larger than the text in it.
    EXPECT_GE(seen->bytes, text_bytes + std::string_view("Jan MaesAnna ClaesBE71 0961 2345").size());
    EXPECT_EQ(seen->nonzero, 0u);

    *seen = {};
    // The observer stays set after zeroize. This second fill is not wiped by hand, so the five
    // buffers counted below are those the destructor wipes.
    vault.ingest_ai_safe(result_of(mentions), false, std::nullopt, nullptr);
  }  // destruction wipes too
  EXPECT_EQ(seen->buffers, 5u);
  EXPECT_EQ(seen->nonzero, 0u);
}

TEST(Session, IngestZeroesTheResultsOwnTexts) {
  // Both texts are too long for the storage inside a string object, so the checks below read heap
  // memory. The clean text is filled as well, because ingest must empty it although the vault
  // renders its own.
  core::ScrubResult r = result_of({{"Jan Maes has a long enough letter to leave the small-string buffer"}});
  r.clean_text = "[PATIENT] has an engine tag in a long enough clean text as well";
  SessionVault vault;
  vault.ingest_ai_safe(std::move(r), false, std::nullopt, nullptr);
  // The result keeps its (now empty) allocations; they must hold nothing.
  for (const std::string* s : {&r.original_text, &r.clean_text}) {
    EXPECT_TRUE(s->empty());
    EXPECT_TRUE(std::all_of(s->data(), s->data() + s->capacity(), [](char c) { return c == 0; }));
  }
  EXPECT_TRUE(r.spans.empty());
}

}  // namespace
}  // namespace quorvel::vault
