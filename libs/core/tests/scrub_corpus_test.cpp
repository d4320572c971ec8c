// The whole scrub over a slice of the generated benchmark corpus: the clean
// text is the rendering of the spans, spans are ordered and disjoint with
// UTF-16 offsets that agree, and no generated national number, IBAN
// or e-mail address survives.
#include <quorvel/core/render.hpp>
#include <quorvel/core/scrub.hpp>
#include <quorvel/testsupport/corpus.hpp>
#include <quorvel/text/regex.hpp>

#include "scrub_test_support.hpp"

#include <gtest/gtest.h>

namespace quorvel::core {
namespace {

// Guesses of a careless neural engine: random kinds over random stretches
// that start and end on word edges, with random confidences.
class GuessingEngine final : public pass2::NeuralPiiEngine {
 public:
  pass2::NeuralCandidates detect(std::string_view text, const CalendarDate&) const override { return guess(text); }
  pass2::NeuralCandidates detect_with_pack(std::string_view text, const CalendarDate&,
                                           const packs::MergedPackConfig*) const override {
    return guess(text);
  }

 private:
  std::vector<RawCandidate> guess(std::string_view text) const {
    testsupport::CorpusRandom rng(text.size());
    std::vector<std::size_t> edges{0};
    for (std::size_t i = 1; i < text.size(); ++i)
      if ((text[i] == ' ' || text[i] == '\n') != (text[i - 1] == ' ' || text[i - 1] == '\n')) edges.push_back(i);
    std::vector<RawCandidate> out;
    for (std::size_t i = 0; i + 3 < edges.size(); i += 1 + rng.below(6)) {
      RawCandidate c;
      c.start = edges[i];
      c.end = edges[i + 1 + rng.below(3)];
      c.kind = static_cast<EntityKind>(rng.below(kEntityKindCount));
      c.risk = default_risk(c.kind);
      c.source = SpanSource::Pass2;
      c.confidence = static_cast<float>(rng.below(100)) / 100.0f;
      out.push_back(c);
    }
    return out;
  }
};

TEST(ScrubCorpus, CleanTextIsTheRenderingOfTheSpans) {
  const auto docs = testsupport::generate_corpus(256 * 1024);
  const auto niss = text::Regex::compile(R"(\d{2}\.\d{2}\.\d{2}-\d{3}\.\d{2})").value();
  const auto iban = text::Regex::compile(R"(BE\d{2}(?: \d{4}){3})").value();
  std::map<std::string, ScrubOptions, std::less<>> options;
  for (std::string_view p : {"medical", "school", "legal"}) {
    ScrubOptions o;
    o.pack = testing::pack(p, p == "medical" ? std::optional<std::string_view>("be-gp") : std::nullopt);
    o.reference_date = {2026, 3, 14};
    options.emplace(p, std::move(o));
  }

  const GuessingEngine guessing;
  for (std::size_t d = 0; d < docs.size(); ++d) {
    const auto& doc = docs[d];
    // Every other document also gets the guesses of a neural engine.
    auto r = scrub_with_engine(doc.text, options.find(doc.pack)->second, d % 2 ? &guessing : nullptr);
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(tagger::render_clean_text(r->original_text, r->spans), r->clean_text) << "document " << d;
    ASSERT_EQ(r->direct_count + r->indirect_count, r->spans.size());
    Utf16Cursor cursor(doc.text);
    for (std::size_t i = 0; i < r->spans.size(); ++i) {
      const auto& s = r->spans[i];
      ASSERT_LT(s.start_byte, s.end_byte);
      if (i > 0) {
        ASSERT_LE(r->spans[i - 1].end_byte, s.start_byte) << "document " << d;
      }
      ASSERT_EQ(s.start_utf16, cursor.offset(s.start_byte));
      ASSERT_EQ(s.end_utf16, cursor.offset(s.end_byte));
    }
    text::Subject clean(r->clean_text);
    ASSERT_FALSE(*niss.is_match(clean)) << r->clean_text;
    ASSERT_FALSE(*iban.is_match(clean)) << r->clean_text;
    ASSERT_EQ(r->clean_text.find("@example."), std::string::npos) << r->clean_text;
  }
}

}  // namespace
}  // namespace quorvel::core
