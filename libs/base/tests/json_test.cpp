#include "quorvel/base/json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quorvel {
namespace {

TEST(ConfidenceJson, PrintsShortestFormThatReadsBackAsTheSameFloat) {
  struct Case {
    float value;
    const char* printed;
  };
  const Case cases[] = {
      {0.95f, "0.95"}, {1.0f, "1.0"}, {0.0f, "0.0"}, {0.5f, "0.5"}, {0.7f, "0.7"}, {0.123456789f, "0.12345679"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump_json(confidence_json(c.value)), c.printed) << c.value;
}

TEST(ConfidenceJson, NotFiniteBecomesNull) {
  EXPECT_EQ(dump_json(confidence_json(std::numeric_limits<float>::quiet_NaN())), "null");
  EXPECT_EQ(dump_json(confidence_json(std::numeric_limits<float>::infinity())), "null");
}

TEST(DumpJson, InvalidUtf8IsReplacedNotThrown) {
  struct Case {
    std::string in;
    std::string_view out;
  };
  const Case cases[] = {
      {"Zo\xc3\xab \xf0\x9f\x98\x80", "\"Zo\xc3\xab \xf0\x9f\x98\x80\""},          // valid: kept byte for byte
      {"a\xff" "b", "\"a\xef\xbf\xbd" "b\""},                              // stray byte
      {"a\xc3", "\"a\xef\xbf\xbd\""},                                    // truncated at the end
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // encoded surrogate: one per byte
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_NO_THROW(out = dump_json(Json::array({c.in})));
    EXPECT_EQ(out, "[" + std::string(c.out) + "]");
    EXPECT_TRUE(parse_json_strict(out).has_value()) << out;
  }
}

TEST(ParseJsonStrict, KeepsKeyOrderAndRejectsDuplicatesAndGarbage) {
  auto ok = parse_json_strict(R"({"b":1,"a":{"y":2,"x":3}})");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(dump_json(*ok), R"({"b":1,"a":{"y":2,"x":3}})");

  // The same key in two different objects is fine; twice in one object is not.
  EXPECT_TRUE(parse_json_strict(R"({"a":{"k":1},"b":{"k":2}})").has_value());
  EXPECT_FALSE(parse_json_strict(R"({"k":1,"k":2})").has_value());
  EXPECT_FALSE(parse_json_strict(R"([{"a":{"k":1,"k":1}}])").has_value());
  EXPECT_FALSE(parse_json_strict(R"({"a":1} x)").has_value());
  EXPECT_FALSE(parse_json_strict("").has_value());
  EXPECT_FALSE(parse_json_strict(R"({"widthPt":1e400})").has_value());  // too large for a double
}

TEST(ParseJsonStrict, ErrorTextDoesNotEchoTheDocument) {
  auto bad = parse_json_strict(R"({"secret": "Jan Peeters")");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().find("Peeters"), std::string::npos);
}

// JSON.stringify writes a lone half of a surrogate pair as an escape, which
// the JSON library refuses; mended, it reads as U+FFFD.
TEST(MendLoneSurrogates, LoneHalvesBecomeReplacementCharactersAndNothingElseChanges) {
  struct Case {
    const char* json;
    const char* text;  // the string as read after mending, UTF-8
  };
  const Case cases[] = {
      {R"("abc \ud800 def")", "abc \uFFFD def"},
      {R"("\uDC00\uD800")", "\uFFFD\uFFFD"},
      {R"("\ud800\ud800\udc00")", "\uFFFD\U00010000"},
      {R"("end \udbff")", "end \uFFFD"},
      {R"("\ud800\u0041")", "\uFFFDA"},
      {R"("\ud83d\ude00 pair")", "\U0001F600 pair"},
      {R"("\\ud800 is an escaped backslash")", "\\ud800 is an escaped backslash"},
      {R"("\\\ud800")", "\\\uFFFD"},
  };
  for (const Case& c : cases) {
    const auto mended = mend_lone_surrogates(c.json);
    const std::string_view json = mended ? std::string_view(*mended) : std::string_view(c.json);
    EXPECT_EQ(json.size(), std::string_view(c.json).size()) << c.json;
    auto parsed = parse_json_strict(json);
    ASSERT_TRUE(parsed) << c.json << ": " << parsed.error();
    EXPECT_EQ(parsed->get<std::string>(), c.text) << c.json;
  }
  EXPECT_FALSE(mend_lone_surrogates(R"({"text":"\ud83d\ude00 \\ud800 \n"})"));
  // A broken escape is left for the parser to report.
  EXPECT_FALSE(mend_lone_surrogates(R"("\ud80")"));
  EXPECT_FALSE(mend_lone_surrogates("\\"));
}

}  // namespace
}  // namespace quorvel
