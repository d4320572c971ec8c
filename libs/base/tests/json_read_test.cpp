/*
 * Checks the JSON reader beyond plain parsing: how paths print, how repeated keys are treated per
 * object, which fault wins when a text has several, and what the typed readers say about a wrong
 * value. Most tests walk a table of inputs and compare the kind, path or exact wording of the
 * result. Paths tie them together, since the parser and the typed readers both use them to name
 * the place of a fault.
 */
#include "quorvel/base/json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(JsonPath, PrintsKeysAndIndicesFromItsRoot) {
  EXPECT_EQ(JsonPath("args").key("spans").index(3).key("start").str(), "args.spans[3].start");
  EXPECT_EQ(JsonPath().key("aiShortcuts").index(0).key("url").str(), "aiShortcuts[0].url");
  // No dot comes before an index, and an empty root adds nothing in front.
  EXPECT_EQ(JsonPath().index(2).index(0).str(), "[2][0]");
  EXPECT_EQ(JsonPath("req").str(), "req");
  EXPECT_EQ(JsonPath().key("a").index(1), JsonPath().key("a").index(1));
  // An index and a key with the same digit are different steps.
  EXPECT_NE(JsonPath().key("a").index(1), JsonPath().key("a").key("1"));
}

// The policy is asked per object with the object's own path; only the
// objects it names refuse or record.
TEST(ParseJsonDocument, DuplicatePolicyPerObject) {
  JsonReadOptions options;
  options.duplicates = [](const JsonPath& object) {
    // Only the outermost object has an empty path. In the last case the root is an array, so its
    // object sits at [0] and its repeated key is allowed.
    if (object.empty()) return DuplicateKeys::Refuse;
    if (object.str() == "list[1]") return DuplicateKeys::Record;
    return DuplicateKeys::Allow;
  };
  struct Case {
    const char* json;
    bool refused;
    const char* refused_path;           // the refused key's path
    std::vector<std::string> recorded;  // the recorded keys' paths
  };
  // In the fourth case the repeated k lies in list[0], which is allowed, but the second list key
  // belongs to the root and is refused. The third records two keys, in the order they are met.
  const Case cases[] = {
      {R"({"a":1,"a":2})", true, "a", {}},
      {R"({"o":{"k":1,"k":2}})", false, "", {}},
      {R"({"list":[{"k":1},{"k":1,"k":2,"j":0,"j":1}]})", false, "", {"list[1].k", "list[1].j"}},
      {R"({"list":[{"k":1,"k":1}],"list":[]})", true, "list", {}},
      {R"([{"a":1,"a":2}])", false, "", {}},
  };
  for (const Case& c : cases) {
    auto document = parse_json_document(c.json, options);
    ASSERT_EQ(!document, c.refused) << c.json;
    if (c.refused) {
      EXPECT_EQ(document.error().kind, JsonParseError::Kind::DuplicateKey) << c.json;
      EXPECT_EQ(document.error().path.str(), c.refused_path) << c.json;
      // A refused text has no document to look into.
      continue;
    }
    std::vector<std::string> recorded;
    for (const JsonPath& path : document->duplicates) recorded.push_back(path.str());
    EXPECT_EQ(recorded, c.recorded) << c.json;
  }
}

TEST(ParseJsonDocument, IndicesCountScalarsAndContainersAlike) {
  JsonReadOptions options;
  options.duplicates = [](const JsonPath&) { return DuplicateKeys::Record; };
  auto document = parse_json_document(R"([1,"x",[0],{"a":[null,{"b":0,"b":1}]}])", options);
  ASSERT_TRUE(document);
  ASSERT_EQ(document->duplicates.size(), 1u);
  // The 1, the "x" and the [0] take indices 0 to 2, so the object is at 3; inside a, null takes 0.
  EXPECT_EQ(document->duplicates[0].str(), "[3].a[1].b");
}

TEST(ParseJsonDocument, FaultsAndTheirPrecedence) {
  JsonReadOptions deep;
  // [[[1]]] just fits; a fourth bracket is too deep.
  deep.max_depth = 3;
  struct Case {
    const char* json;
    const JsonReadOptions* options;
    JsonParseError::Kind kind;
    // Whether the error also tells where the text is malformed, besides its main kind. It stays
    // false when Malformed is itself the kind.
    bool malformed_after;
  };
  const JsonReadOptions plain;
  // A repeated key is still the reported kind when the text breaks off later, but a number out of
  // range wins over an earlier repeated key.
  const Case cases[] = {
      {R"({"a":1} x)", &plain, JsonParseError::Kind::Malformed, false},
      {"", &plain, JsonParseError::Kind::Malformed, false},
      {R"({"k":1,"k":2)", &plain, JsonParseError::Kind::DuplicateKey, true},
      {R"({"k":1,"k":2,"n":1e400})", &plain, JsonParseError::Kind::NumberOutOfRange, false},
      {"[[[[1]]]]", &deep, JsonParseError::Kind::TooDeep, false},
      {"[[[[1]]]] x", &deep, JsonParseError::Kind::TooDeep, true},
  };
  for (const Case& c : cases) {
    auto document = parse_json_document(c.json, *c.options);
    ASSERT_FALSE(document) << c.json;
    EXPECT_EQ(document.error().kind, c.kind) << c.json;
    EXPECT_EQ(document.error().malformed_at.has_value(), c.malformed_after) << c.json;
  }
  EXPECT_TRUE(parse_json_document("[[[1]]]", deep)) << "three levels are allowed";
  // The common reader names a malformed text before a duplicate key.
  EXPECT_EQ(parse_json_strict(R"({"k":1,"k":2)").error(), "invalid JSON at byte 13");
  EXPECT_EQ(parse_json_strict(R"({"k":1,"k":2})").error(), "duplicate key in JSON object");
}

TEST(ParseJsonDocument, MendsLoneSurrogatesOnlyWhenAsked) {
  JsonReadOptions mend;
  mend.mend_lone_surrogates = true;
  auto mended = parse_json_document(R"({"text":"cut \ud83d"})", mend);
  ASSERT_TRUE(mended);
  EXPECT_EQ(mended->value["text"].get<std::string>(), "cut \uFFFD");
  EXPECT_FALSE(parse_json_document(R"({"text":"cut \ud83d"})"));
}

TEST(TypedReaders, DescribeTheValueAndNameItsPath) {
  const JsonPath at = JsonPath("req").key("start");
  struct Case {
    Json value;
    JsonTypeWords words;
    std::string description;
  };
  // The two word sets differ for the same value: 5 is "integer `5`" in one and "number" in the
  // other, and an empty array is "sequence" or "array".
  const Case cases[] = {
      {Json(5), JsonTypeWords::Described, "invalid type: integer `5`, expected a string"},
      {Json(1.5), JsonTypeWords::Described, "invalid type: floating point `1.5`, expected a string"},
      {Json(true), JsonTypeWords::Described, "invalid type: boolean `true`, expected a string"},
      {Json::array(), JsonTypeWords::Described, "invalid type: sequence, expected a string"},
      {Json::object(), JsonTypeWords::Described, "invalid type: map, expected a string"},
      {Json(5), JsonTypeWords::Library, "invalid type: number, expected a string"},
      {Json::array(), JsonTypeWords::Library, "invalid type: array, expected a string"},
      {Json(nullptr), JsonTypeWords::Library, "invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    auto read = read_json_string(c.value, at, c.words);
    ASSERT_FALSE(read) << c.description;
    EXPECT_EQ(read.error().description, c.description);
    EXPECT_EQ(read.error().path.str(), "req.start");
  }

  // Minus zero is refused as a u64 although it prints as 0; the negative_zero option lets it
  // through as 0.
  const auto neg_zero = Json::parse("-0");
  EXPECT_EQ(read_json_u64(neg_zero, at, JsonTypeWords::Described).error().description,
            "invalid value: integer `0`, expected u64");
  EXPECT_EQ(*read_json_u64(neg_zero, at, JsonTypeWords::Library, {.negative_zero = true}), 0u);
  // The limit and the type name in the message both come from the options: 70000 is above 65535.
  EXPECT_EQ(read_json_u64(Json(70000), at, JsonTypeWords::Described, {.max = 65535, .name = "u16"}).error().description,
            "invalid value: integer `70000`, expected u16");
  EXPECT_EQ(read_json_u64(Json("5"), at, JsonTypeWords::Library).error().description,
            "invalid type: string, expected u64");

  auto list = read_json_string_list(Json::array({"a", 2}), JsonPath("visiblePacks"), JsonTypeWords::Library);
  ASSERT_FALSE(list);
  // The path points to the entry at fault, the number at index 1, and not to the list.
  EXPECT_EQ(list.error().path.str(), "visiblePacks[1]");
  // Both entries are strings here, so only the limit of one entry can fail.
  EXPECT_EQ(read_json_string_list(Json::array({"a", "b"}), {}, JsonTypeWords::Library, 1).error().description,
            "invalid length 2, expected at most 1 entries");
}

}  // namespace
}  // namespace quorvel
