/*
 * Runs the program with small test models from QUORVEL_TEST_MODELS_DIR and checks what the neural
 * pass adds to the result. neural_spans runs the tool, parses its JSON and uses the byte offsets
 * to recover the found text from the input. The tests cover a token model, a span model, and a
 * model whose output has the wrong shape.
 */
#include "cli.hpp"

#include <quorvel/base/json.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quorvel::tools {
namespace {

struct Span {
  std::string text;
  std::string kind;
  std::string source;
  friend bool operator==(const Span&, const Span&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Span& s) {
    return os << s.text << "/" << s.kind << "/" << s.source;
  }
};

// The neural spans of one run of the program on `input` with a test model.
std::vector<Span> neural_spans(const std::string& model, const std::string& input, Json* doc_out = nullptr) {
  // Kept as a named string because `args` stores just a view of it.
  const std::string dir = std::string(QUORVEL_TEST_MODELS_DIR) + "/" + model;
  std::vector<std::string_view> args{"--pack", "general", "--date", "2024-05-02", "--model", dir};
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = run_scrub_tool(args, in, out, err);
  EXPECT_EQ(status, 0) << err.str();
  auto doc = parse_json_strict(out.str().substr(0, out.str().size() - 1));
  EXPECT_TRUE(doc) << out.str();
  // EXPECT_TRUE records the failure but goes on, and ASSERT cannot be used in a function that
  // returns a value, so an unparsed document has to leave here.
  if (!doc) return {};
  std::vector<Span> spans;
  for (const auto& s : (*doc)["spans"]) {
    if (s["source"] != "pass2") continue;
    const auto start = s["startByte"].get<std::size_t>();
    const auto end = s["endByte"].get<std::size_t>();
    // The offsets count bytes of the input and the end is exclusive, so the original text comes
    // back although the clean text no longer has it.
    spans.push_back({input.substr(start, end - start), s["kind"].get<std::string>(), s["source"].get<std::string>()});
  }
  if (doc_out) *doc_out = *doc;
  return spans;
}

TEST(ScrubToolModel, TokenModelFindingsReachTheResult) {
  std::string input = "Courrier du 2 mai.\nJEAN DUPONT\n";
  // Past the first piece of 1100 bytes.
  for (int i = 0; i < 40; ++i) input += "le patient vu par le patient vu par\n";
  input += "Revu par Marie Martin, Bruxelles.\n";
  // Each filler line is 36 bytes, so the 40 of them take 1440. "Marie Martin" thus lies beyond
  // byte 1100, while "JEAN DUPONT" starts at byte 19.
  ASSERT_GT(input.size(), 1100u);
  Json doc;
  auto spans = neural_spans("token", input, &doc);
  EXPECT_EQ(spans, (std::vector<Span>{{"JEAN DUPONT", "PERSON_NAME", "pass2"},
                                      {"Marie Martin", "PERSON_NAME", "pass2"},
                                      {"Bruxelles", "MUNICIPALITY", "pass2"}}));
  const std::string clean = doc["cleanText"].get<std::string>();
  EXPECT_EQ(clean.find("DUPONT"), std::string::npos);
  EXPECT_EQ(clean.find("Martin"), std::string::npos);
}

TEST(ScrubToolModel, SpanModelFolderLoadsTheSpanLabeller) {
  auto spans = neural_spans("span", "Jean Dupont travaille chez Acme.\n");
  ASSERT_FALSE(spans.empty());
  EXPECT_EQ(spans[0].text, "Jean Dupont");
  EXPECT_EQ(spans[0].kind, "PERSON_NAME");
}

TEST(ScrubToolModel, AFailingModelFailsTheRun) {
  const std::string dir = std::string(QUORVEL_TEST_MODELS_DIR) + "/token-wrong-shape";
  std::vector<std::string_view> args{"--model", dir};
  std::istringstream in("Jean Dupont\n");
  std::ostringstream out, err;
  EXPECT_EQ(run_scrub_tool(args, in, out, err), 1);
  EXPECT_TRUE(out.str().empty());
  EXPECT_NE(err.str().find("ONNX Runtime error: unexpected logits shape"), std::string::npos) << err.str();
  // The error text must not repeat the input: the surname given to the program may not turn up on
  // standard error.
  EXPECT_EQ(err.str().find("Dupont"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::tools
