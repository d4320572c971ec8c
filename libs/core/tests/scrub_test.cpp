/*
 * Runs the whole scrub on short texts with a scripted engine in place of the neural one, and
 * checks the finished result. A test places candidates by hand, gives them to a FakeEngine, and
 * passes its address with options_for to scrub_with_engine; a null engine means no neural pass.
 * The clean text, spans, counts and ids of the result are then read back, and expect_consistent
 * checks that they agree with each other. Failures are tested too: an engine error or a failed
 * repair must end the scrub with an error. The last test stands apart and fixes the default engine
 * settings.
 */
#include <quorvel/core/render.hpp>
#include <quorvel/core/scrub.hpp>

#include "scrub_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvel::core {
namespace {

using namespace testing;

// An engine that returns fixed candidates, or fails.
class FakeEngine final : public pass2::NeuralPiiEngine {
 public:
  // The constructor chosen decides every later answer: this one leaves error_ empty, so each call
  // succeeds with a copy of the same candidates.
  explicit FakeEngine(std::vector<RawCandidate> found) : found_(std::move(found)) {}
  explicit FakeEngine(Pass2Error error) : error_(std::move(error)) {}

  pass2::NeuralCandidates detect(std::string_view, const CalendarDate&) const override { return answer(); }
  pass2::NeuralCandidates detect_with_pack(std::string_view, const CalendarDate&,
                                           const packs::MergedPackConfig* pack) const override {
    // Records the pack that reached the engine; a null pack is stored as an empty string.
    last_pack_id = pack ? pack->pack_id : "";
    return answer();
  }
  // Mutable because the const detect_with_pack writes it.
  mutable std::string last_pack_id;

 private:
  pass2::NeuralCandidates answer() const {
    // A stored error wins over the candidates. Nothing is used up by a call, so one engine can
    // serve several scrubs, as the loop over date modes needs.
    if (error_) return std::unexpected(*error_);
    return found_;
  }
  std::vector<RawCandidate> found_;
  std::optional<Pass2Error> error_;
};

// Fixes the reference date at 7 March 2024, so relative dates do not depend on the day of the run:
// "7 mars 2024" can be expected as "[DATE: today]". Without cfg the pack stays unset.
ScrubOptions options_for(std::optional<packs::MergedPackConfig> cfg = std::nullopt,
                         ClinicalDateMode mode = ClinicalDateMode::MonthYear) {
  ScrubOptions o;
  o.pack = std::move(cfg);
  o.reference_date = CalendarDate{2024, 3, 7};
  o.clinical_date_mode = mode;
  return o;
}

// A file that cannot be opened gives an empty string and no error here, so the caller must assert
// that the text is not empty before it trusts the other checks.
std::string sample_letter() {
  // The build passes the folder: __FILE__ may be relative (a compiler cache
  // rewrites source paths), and the tests run in libs/core.
  const auto path = std::filesystem::path(QUORVEL_SAMPLES_DIR) / "letter-fr.txt";
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Ties the parts of a result together: rendering the spans over the original must give the clean
// text again, and each span must count as either direct or indirect, never both or neither.
void expect_consistent(const ScrubResult& r, std::string_view text) {
  EXPECT_EQ(r.original_text, text);
  EXPECT_EQ(tagger::render_clean_text(r.original_text, r.spans), r.clean_text);
  EXPECT_EQ(r.direct_count + r.indirect_count, r.spans.size());
  // Only the order is checked, by start and then by end. The loop begins at 1, so an empty list or
  // a single span passes.
  for (std::size_t i = 1; i < r.spans.size(); ++i) {
    const auto& a = r.spans[i - 1];
    const auto& b = r.spans[i];
    EXPECT_TRUE(a.start_byte < b.start_byte || (a.start_byte == b.start_byte && a.end_byte <= b.end_byte));
  }
  for (const auto& s : r.spans) {
    // Recomputes each offset from the start of the text, independent of how the scrub obtained it.
    EXPECT_EQ(s.start_utf16, byte_to_utf16_offset(text, s.start_byte));
    EXPECT_EQ(s.end_utf16, byte_to_utf16_offset(text, s.end_byte));
  }
}

TEST(Scrub, EmptyText) {
  auto r = scrub_with_engine("", options_for(), nullptr);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->clean_text, "");
  EXPECT_TRUE(r->spans.empty());
  // One sum of zero stands for three zero counts.
  EXPECT_EQ(r->direct_count + r->indirect_count + r->pass2_ms, 0u);
}

TEST(Scrub, SampleLetterLosesItsIdentifiers) {
  const std::string text = sample_letter();
  ASSERT_FALSE(text.empty());
  auto r = scrub_with_engine(text, options_for(), nullptr);
  ASSERT_TRUE(r) << r.error().message();
  expect_consistent(*r, text);
  for (std::string_view secret : {"50.03.12-123.45", "0475 12 34 56", "marie.dubois@example.be", "BE71 0961 2345 6769"})
    EXPECT_EQ(r->clean_text.find(secret), std::string::npos) << secret;
  // No engine was given, so no neural time may be reported.
  EXPECT_EQ(r->pass2_ms, 0u);

  // The same options spelled out give the same result; only ids differ.
  auto again = scrub_with_engine(text, options_for(pass1::default_medical_begp_pack()), nullptr);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->clean_text, r->clean_text);
  ASSERT_EQ(again->spans.size(), r->spans.size());
  for (std::size_t i = 0; i < r->spans.size(); ++i) {
    EXPECT_EQ(again->spans[i].replacement, r->spans[i].replacement);
    // Ids are made anew for each run, so two results must be compared by their replacements and
    // never by id.
    EXPECT_NE(again->spans[i].id, r->spans[i].id);
  }
}

TEST(Scrub, NeuralFailureEndsTheScrub) {
  // The engine's error must come through unchanged: neural() gives access to it and message()
  // keeps its text. There is no fallback to a result from the first pass alone.
  FakeEngine failing(Pass2Error::onnx_runtime("session lost"));
  auto r = scrub_with_engine("Marie Dubois", options_for(), &failing);
  ASSERT_FALSE(r);
  ASSERT_NE(r.error().neural(), nullptr);
  EXPECT_EQ(r.error().message(), "ONNX Runtime error: session lost");
}

TEST(Scrub, NeuralCandidatesAreFinished) {
  const std::string text = "Vu le 7 mars 2024, puis en 2024 et en mars 2024.";
  auto date = over(text, "7 mars 2024", EntityKind::ClinicalDate, SpanSource::Pass2, 0.9f);
  // The last argument counts occurrences from 0. "2024" first occurs inside "7 mars 2024", so 1
  // picks the one after "puis en".
  auto year = over(text, "2024", EntityKind::ClinicalDate, SpanSource::Pass2, 0.9f, 1);
  auto month_year = over(text, "mars 2024", EntityKind::ClinicalDate, SpanSource::Pass2, 0.9f, 1);
  // A replacement set beforehand shows up in Relative mode as "03/2024", while MonthYear mode
  // leaves the phrase as written.
  month_year.replacement = "03/2024";
  FakeEngine engine({date, year, month_year});
  const auto general = pack("general");

  struct Case {
    ClinicalDateMode mode;
    std::string clean;
  };
  // MonthYear shortens only the full date, since a bare year or month holds no day to hide.
  // Relative turns the reference day into "today" and a year without a day into a plain [DATE].
  const Case cases[] = {
      {ClinicalDateMode::MonthYear, "Vu le 03/2024, puis en 2024 et en mars 2024."},
      {ClinicalDateMode::Relative, "Vu le [DATE: today], puis en [DATE] et en 03/2024."},
  };
  for (const auto& c : cases) {
    auto r = scrub_with_engine(text, options_for(general, c.mode), &engine);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->clean_text, c.clean);
    EXPECT_EQ(engine.last_pack_id, "general");
    expect_consistent(*r, text);
  }
}

TEST(Scrub, CandidateBoundsAreClamped) {
  const std::string text = "x \u00e9t\u00e9 y";  // the accented letters take two bytes each
  // Bytes: x 0, blank 1, é 2-3, t 4, é 5-6, blank 7, y 8; the size is 9. Start 3 therefore moves
  // back to 2, end 100 comes down to 9, and the range 0..0 is dropped, which leaves two spans.
  auto inside = candidate(EntityKind::OtherPii, 3, 5, SpanSource::Pass2);          // starts mid-letter
  auto beyond = candidate(EntityKind::OtherPii, 8, 100, SpanSource::Pass2);       // past the end
  auto empty = candidate(EntityKind::OtherPii, 0, 0, SpanSource::Pass2);
  FakeEngine engine({inside, beyond, empty});
  auto r = scrub_with_engine(text, options_for(pack("general")), &engine);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->spans.size(), 2u);
  EXPECT_EQ(r->spans[0].start_byte, 2u);
  EXPECT_EQ(r->spans[1].end_byte, text.size());
  expect_consistent(*r, text);
}

TEST(Scrub, WideningNeverUncoversANeighbour) {
  // "Marie" is widened over " van den Bosch" and then beats the neural
  // "Bosch Janssens"; "Janssens" must stay hidden.
  const std::string text = "Vu Marie van den Bosch Janssens hier.";
  FakeEngine engine({over(text, "Marie", EntityKind::PersonName, SpanSource::Pass2, 0.9f),
                     over(text, "Bosch Janssens", EntityKind::PersonName, SpanSource::Pass2, 0.8f)});
  auto r = scrub_with_engine(text, options_for(pack("general")), &engine);
  ASSERT_TRUE(r) << r.error().message();
  // Checks that the names are gone rather than the exact text, so it does not matter how many tags
  // cover the stretch.
  EXPECT_EQ(r->clean_text.find("Janssens"), std::string::npos) << r->clean_text;
  EXPECT_EQ(r->clean_text.find("Bosch"), std::string::npos) << r->clean_text;
  expect_consistent(*r, text);
}

TEST(Scrub, AWidenedGuessIsNotDroppedAsAMark) {
  // The neural "Year" passes the mark test; widened over the number that
  // ends its line it reads like a school year, yet "Year" was covered before
  // the repair and must stay covered.
  const std::string text = "Adresse:\nYear 10\n";
  FakeEngine engine({over(text, "Year", EntityKind::Address, SpanSource::Pass2, 0.9f)});
  auto r = scrub_with_engine(text, options_for(pack("school")), &engine);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->clean_text, "Adresse:\n[ADDRESS]\n");
  expect_consistent(*r, text);
}

TEST(Scrub, ARepairThatCannotSearchEndsTheScrub) {
  std::string text = "Marie";
  // Makes about 2.4 MB of name particles between "Marie" and "Berg", more than the widening search
  // can handle.
  for (int i = 0; i < 600000; ++i) text += " van";
  text += " Berg";
  FakeEngine engine({candidate(EntityKind::PersonName, 0, 5, SpanSource::Pass2, 0.9f)});
  auto r = scrub_with_engine(text, options_for(pack("general")), &engine);
  ASSERT_FALSE(r);
  // rfind with position 0 matches only at the start, so this tests the prefix. The message must
  // also not repeat the name it failed to hide.
  EXPECT_EQ(r.error().message().rfind("span repair failed: ", 0), 0u) << r.error().message();
  EXPECT_EQ(r.error().message().find("Marie"), std::string::npos);
}

TEST(Scrub, PropagatedNamesAreCounted) {
  const std::string text = "Nom : Dupont\nPr\u00e9nom : Jean\nJean Dupont va bien. Revu Jean Dupont.";
  // The engine reports only the first "Jean Dupont"; the second must be found without its help.
  FakeEngine engine({over(text, "Jean Dupont", EntityKind::PatientName, SpanSource::Pass2, 0.9f)});
  auto r = scrub_with_engine(text, options_for(pack("medical", "be-gp")), &engine);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->clean_text.find("Jean Dupont"), std::string::npos) << r->clean_text;
  std::size_t patients = 0;
  // Adding the bool counts the matching spans. The bound is "at least 2" because the name fields
  // at the top may yield tags as well.
  for (const auto& s : r->spans) patients += s.replacement == "[PATIENT]";
  EXPECT_GE(patients, 2u);
  expect_consistent(*r, text);
}

TEST(EngineSettings, Defaults) {
  // Eight cores are capped at 6 threads and two give 2. Zero, which
  // std::thread::hardware_concurrency may return when the count is unknown, gives 4.
  EXPECT_EQ(pass2::Pass2Config::default_intra_threads(8), 6u);
  EXPECT_EQ(pass2::Pass2Config::default_intra_threads(2), 2u);
  EXPECT_EQ(pass2::Pass2Config::default_intra_threads(0), 4u);
  const auto d = pass2::Pass2Config::default_config();
  // The thread count may vary by machine, so only its range is checked.
  EXPECT_GE(d.intra_threads, 1u);
  EXPECT_LE(d.intra_threads, 6u);
  EXPECT_EQ(d.max_chunk_bytes, 1100u);
  EXPECT_EQ(d.threshold, 0.35f);
  EXPECT_FALSE(d.use_coreml || d.memory_pattern || d.cpu_mem_arena);
  EXPECT_TRUE(d.full_optimization && d.prepacking);
}

}  // namespace
}  // namespace quorvel::core
