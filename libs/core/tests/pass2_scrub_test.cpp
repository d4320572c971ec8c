/*
 * Checks how scrub_with_engine carries a neural engine's outcome into its own result. An error
 * raised while the re-cased shadow text is searched ends the whole call and keeps its message, and
 * findings from both searches come back as Pass2 spans over the original bytes. One test uses a
 * hand-written engine, the other a token model loaded from a folder.
 */
#include "pass2_model_fixture.hpp"

#include <quorvel/core/pass2/nym_onnx.hpp>
#include <quorvel/core/scrub.hpp>

#include <gtest/gtest.h>

namespace quorvel::core {
namespace {

// The pack lookup is dereferenced unchecked, so "general" has to resolve in the built-in registry.
// The fixed date keeps results independent of the day of the run.
ScrubOptions general_options() {
  ScrubOptions o;
  o.pack = *packs::PackRegistry::builtin().resolve_merged("general", std::nullopt);
  o.reference_date = CalendarDate{2024, 5, 2};
  return o;
}

// Answers the text it was asked about first, and fails on any other (the
// shadow text).
class FailsOnShadowText final : public pass2::NeuralPiiEngine {
 public:
  explicit FailsOnShadowText(std::string text) : text_(std::move(text)) {}
  pass2::NeuralCandidates detect(std::string_view text, const CalendarDate&) const override {
    if (text == text_) return std::vector<RawCandidate>{};
    return std::unexpected(Pass2Error::onnx_runtime("session mutex poisoned"));
  }
  pass2::NeuralCandidates detect_with_pack(std::string_view text, const CalendarDate& d,
                                           const packs::MergedPackConfig*) const override {
    return detect(text, d);
  }

 private:
  std::string text_;
};

TEST(ScrubWithEngine, AShadowPassFailureEndsTheScrub) {
  // The second line is all capitals and so qualifies for a shadow text. Without such a line the
  // engine would be asked only about the original and would never fail.
  const std::string text = "Patient:\nJEAN DUPONT\n";
  FailsOnShadowText engine(text);
  auto r = scrub_with_engine(text, general_options(), &engine);
  ASSERT_FALSE(r);
  ASSERT_NE(r.error().neural(), nullptr);
  EXPECT_EQ(r.error().message(), "ONNX Runtime error: session mutex poisoned");
}

TEST(ScrubWithEngine, NeuralAndShadowFindingsBecomeSpans) {
  pass2::testing::ModelFolder folder("token");
  auto engine = pass2::NymOnnxEngine::from_dir(folder.path(), pass2::Pass2Config::default_config());
  ASSERT_TRUE(engine) << engine.error().message();
  // The capital lines are found through the shadow text and the mixed-case one directly; a form
  // feed separates lines too.
  const std::string text = "JEAN DUPONT\nvu par Marie Martin\n\fJEAN DUPONT\n";
  auto r = scrub_with_engine(text, general_options(), engine->get());
  ASSERT_TRUE(r) << r.error().message();
  std::vector<std::string> neural;
  for (const auto& s : r->spans) {
    if (s.source == SpanSource::Pass2) neural.push_back(text.substr(s.start_byte, s.end_byte - s.start_byte));
  }
  EXPECT_EQ(neural, (std::vector<std::string>{"JEAN DUPONT", "Marie Martin", "JEAN DUPONT"}));
  EXPECT_EQ(r->clean_text.find("DUPONT"), std::string::npos);
  // Both mentions of the same name share one tag.
  EXPECT_EQ(r->spans.front().replacement, r->spans.back().replacement);
}

}  // namespace
}  // namespace quorvel::core
