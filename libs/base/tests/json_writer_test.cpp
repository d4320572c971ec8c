/*
 * Compares the writer's text with what dump_json gives for the same data, so any difference in
 * escaping, commas, number format or replacement of bad UTF-8 shows. One test covers single
 * strings, one a nested record, and one output through a stream in several portions.
 */
#include "quorvel/base/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace quorvel {
namespace {

// The writer's text must be byte for byte what dump_json gives for the same
// value, for every string the records may carry.
TEST(JsonWriter, StringsMatchTheLibrarysOutput) {
  // The string with a NUL needs its length of 12 given, as a plain literal would end at the NUL.
  // The last entries are not valid UTF-8 and take the writer's dump_json branch.
  const std::string cases[] = {
      "",
      "plain",
      "quote \" backslash \\ slash /",
      std::string("controls \b\f\n\r\t \x01\x1f\x7f end"),
      std::string("nul \0 inside", 12),
      "Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x98\x80",
      "stray \xff byte",
      "cut at the end \xc3",
      "overlong \xc0\xaf",
      "encoded surrogate \xed\xa0\x80",
      "past U+10FFFF \xf4\x90\x80\x80",
      "lone continuation \x80\x80 and \xe2\x82",
  };
  for (const std::string& s : cases) {
    JsonWriter w;
    w.string(s);
    EXPECT_EQ(w.take(), dump_json(Json(s))) << s;
  }
}

TEST(JsonWriter, NestedRecordKeepsKeyOrderAndMatchesDumpJson) {
  Json expected = Json::object();
  expected["z"] = "last first";
  expected["spans"] = Json::array();
  expected["spans"].push_back(Json::object({{"id", "a"}, {"n", 0}}));
  expected["spans"].push_back(Json::object({{"id", "b"}, {"n", std::numeric_limits<std::uint64_t>::max()}}));
  expected["empty"] = Json::array();
  expected["nothing"] = Json::object();
  expected["negative"] = std::int64_t{-7};
  expected["flags"] = Json::array({true, false, nullptr});
  expected["confidence"] = confidence_json(0.95f);
  expected["missing"] = nullptr;

  // The calls must follow the order in which expected was filled, since the comparison includes
  // key order.
  JsonWriter w;
  w.object_begin();
  w.key("z").string("last first");
  w.key("spans").array_begin();
  w.object_begin().key("id").string("a").key("n").number(std::uint64_t{0}).object_end();
  w.object_begin().key("id").string("b").key("n").number(std::numeric_limits<std::uint64_t>::max()).object_end();
  w.array_end();
  w.key("empty").array_begin().array_end();
  w.key("nothing").object_begin().object_end();
  w.key("negative").number(std::int64_t{-7});
  // The empty optional has to come out as null in its place in the array, not be left out.
  w.key("flags").array_begin().boolean(true).optional_boolean(false).optional_boolean(std::nullopt).array_end();
  w.key("confidence").confidence(0.95f);
  w.key("missing").optional_string(std::nullopt);
  w.object_end();
  EXPECT_EQ(w.take(), dump_json(expected));
}

TEST(JsonWriter, StreamReceivesTheWholeTextAcrossHandOvers) {
  // Longer than the hand-over threshold of 65536 bytes, so every one of the three strings sends
  // the buffer on. The comma before the next one must then open a fresh buffer.
  const std::string big(200'000, 'x');
  std::ostringstream sink;
  {
    JsonWriter w(sink);
    w.array_begin();
    for (int i = 0; i < 3; ++i) w.string(big);
    w.value(Json::object({{"k", 1}}));
    w.array_end();
    // The small object and the closing bracket stay below the threshold and reach the stream only
    // here.
    EXPECT_TRUE(w.flush());
  }
  EXPECT_EQ(sink.str(), dump_json(Json::array({big, big, big, Json::object({{"k", 1}})})));
}

}  // namespace
}  // namespace quorvel
