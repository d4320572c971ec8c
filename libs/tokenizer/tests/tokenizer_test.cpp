#include <quorvel/tokenizer/tokenizer.hpp>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using quorvel::tokenizer::Encoding;
using quorvel::tokenizer::Tokenizer;
using Offsets = std::vector<std::pair<std::size_t, std::size_t>>;
using Ids = std::vector<std::uint32_t>;

struct Parts {
  std::string model;
  std::string normalizer = "null";
  std::string pre_tokenizer = "null";
  std::string post_processor = "null";
  std::string added_tokens = "[]";
  std::string truncation = "null";
  std::string padding = "null";
};

std::string tokenizer_json(const Parts& p) {
  return R"({"version":"1.0","truncation":)" + p.truncation + R"(,"padding":)" + p.padding +
         R"(,"added_tokens":)" + p.added_tokens + R"(,"normalizer":)" + p.normalizer +
         R"(,"pre_tokenizer":)" + p.pre_tokenizer + R"(,"post_processor":)" + p.post_processor +
         R"(,"decoder":null,"model":)" + p.model + "}";
}

Tokenizer load(const Parts& p) {
  auto t = Tokenizer::from_json(tokenizer_json(p));
  if (!t) ADD_FAILURE() << t.error().message();
  return std::move(*t);
}

Encoding encode(const Tokenizer& t, std::string_view text, bool special = false) {
  auto e = t.encode(text, special);
  if (!e) ADD_FAILURE() << e.error().message();
  return e ? *e : Encoding{};
}

// ids: <unk>=0 ▁=1 a=2 b=3 ab=4 ▁ab=5 c=6 <s>=7 </s>=8
const std::string kUnigram =
    R"({"type":"Unigram","unk_id":0,"byte_fallback":false,"vocab":[["<unk>",0.0],["▁",-2.0],["a",-3.0],)"
    R"(["b",-3.0],["ab",-2.5],["▁ab",-1.0],["c",-4.0],["<s>",0.0],["</s>",0.0]]})";
const std::string kMetaspace = R"({"type":"Metaspace","replacement":"▁","prepend_scheme":"always","split":true})";
const std::string kTemplate =
    R"({"type":"TemplateProcessing","single":[{"SpecialToken":{"id":"<s>","type_id":0}},{"Sequence":{"id":"A","type_id":0}},)"
    R"({"SpecialToken":{"id":"</s>","type_id":0}}],"pair":[],"special_tokens":{"<s>":{"id":"<s>","ids":[7],"tokens":["<s>"]},)"
    R"("</s>":{"id":"</s>","ids":[8],"tokens":["</s>"]}}})";

TEST(TokenizerLoad, RefusesWhatItCannotReadWithTheFeatureNamed) {
  struct Case {
    Parts parts;
    std::string message_part;
  } cases[] = {
      {{.model = kUnigram, .normalizer = R"({"type":"Nmt"})"}, "unsupported normalizer: Nmt"},
      {{.model = kUnigram, .pre_tokenizer = R"({"type":"UnicodeScripts"})"}, "unsupported pre-tokenizer: UnicodeScripts"},
      {{.model = R"({"type":"Mystery","vocab":{}})"}, "unsupported model: Mystery"},
      {{.model = kUnigram, .post_processor = R"({"type":"Fancy"})"}, "unsupported post-processor: Fancy"},
      {{.model = kUnigram, .normalizer = R"({"type":"Sequence","normalizers":[{"type":"NFC"},{"type":"Odd"}]})"},
       "unsupported normalizer: Odd"},
      {{.model = R"({"type":"BPE","vocab":{"a":0,"b":1},"merges":["a b"]})"}, "not in the vocabulary"},
      {{.model = R"({"type":"BPE","dropout":0.1,"vocab":{},"merges":[]})"}, "dropout"},
      {{.model = kUnigram, .pre_tokenizer = R"({"type":"Split","pattern":{"Regex":"(a"},"behavior":"Isolated"})"},
       "invalid regex"},
      {{.model = kUnigram, .normalizer = R"({"type":"Precompiled","precompiled_charsmap":"@@@"})"}, "base64"},
      {{.model = kUnigram, .normalizer = R"({"type":"Precompiled","precompiled_charsmap":"AQAAAA=="})"}, "trie size"},
      {{.model = R"({"type":"Unigram","unk_id":99,"vocab":[["a",0.0]]})"}, "unk_id"},
  };
  for (const auto& c : cases) {
    auto t = Tokenizer::from_json(tokenizer_json(c.parts));
    ASSERT_FALSE(t.has_value()) << c.message_part;
    EXPECT_NE(t.error().message().find(c.message_part), std::string::npos) << t.error().message();
  }
  EXPECT_FALSE(Tokenizer::from_json("{not json").has_value());
  EXPECT_FALSE(Tokenizer::from_json(R"({"normalizer":null})").has_value());
  EXPECT_FALSE(Tokenizer::from_file("/nonexistent/tokenizer.json").has_value());
}

TEST(Unigram, ViterbiPrefixSpaceAndUnknownFusion) {
  auto t = load({.model = kUnigram, .pre_tokenizer = kMetaspace});
  // "▁ab" (-1) beats "▁"+"ab" (-4.5); the added "▁" takes the first char's range.
  auto e = encode(t, "ab ab");
  EXPECT_EQ(e.ids, (Ids{5, 5}));
  EXPECT_EQ(e.offsets, (Offsets{{0, 2}, {2, 5}}));
  // Consecutive unknown chars (x, é) fuse into one <unk> covering both.
  e = encode(t, "axéb");
  EXPECT_EQ(e.ids, (Ids{1, 2, 0, 3}));
  EXPECT_EQ(e.offsets, (Offsets{{0, 1}, {0, 1}, {1, 4}, {4, 5}}));
}

TEST(Unigram, ByteFallbackSpellsUnknownCharsInBytes) {
  auto t = load({.model = R"({"type":"Unigram","unk_id":0,"byte_fallback":true,"vocab":[["<unk>",0.0],["a",-1.0],)"
                          R"(["<0xC3>",-5.0],["<0xA9>",-5.0]]})"});
  auto e = encode(t, "aé");
  EXPECT_EQ(e.ids, (Ids{1, 2, 3}));
  EXPECT_EQ(e.offsets, (Offsets{{0, 1}, {1, 3}, {1, 3}}));
  // A char whose bytes are not all in the vocabulary stays unknown.
  EXPECT_EQ(encode(t, "ü").ids, (Ids{0}));
}

TEST(Unigram, NoUnknownIdIsAnErrorNotASilentDrop) {
  auto t = load({.model = R"({"type":"Unigram","unk_id":null,"vocab":[["a",-1.0]]})"});
  auto e = t.encode("ab", false);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error().message().find("ab"), std::string::npos);  // never echoes the text
}

TEST(WordPiece, GreedyLongestMatchWithPrefixAndUnknownWords) {
  auto t = load({.model = R"({"type":"WordPiece","unk_token":"[UNK]","continuing_subword_prefix":"##",)"
                          R"("max_input_chars_per_word":9,"vocab":{"[UNK]":0,"un":1,"##aff":2,"##able":3,"a":4}})",
                 .pre_tokenizer = R"({"type":"WhitespaceSplit"})"});
  auto e = encode(t, "unaffable  a zzz aaaaaaaaaa");
  EXPECT_EQ(e.ids, (Ids{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(e.offsets, (Offsets{{0, 2}, {2, 5}, {5, 9}, {11, 12}, {13, 16}, {17, 27}}));
}

TEST(Bpe, MergesInBothFormsAndRankOrder) {
  // "b c" has a better rank than "a b": "abc" becomes a + bc, not ab + c.
  const std::string vocab = R"("vocab":{"a":0,"b":1,"c":2,"ab":3,"bc":4,"abc":5})";
  for (const std::string merges : {R"(["b c","a b"])", R"([["b","c"],["a","b"]])"}) {
    auto t = load({.model = R"({"type":"BPE","unk_token":null,)" + vocab + R"(,"merges":)" + merges + "}"});
    auto e = encode(t, "abc");
    EXPECT_EQ(e.ids, (Ids{0, 4})) << merges;
    EXPECT_EQ(e.offsets, (Offsets{{0, 1}, {1, 3}})) << merges;
  }
}

TEST(Bpe, ByteFallbackAndFusedUnknown) {
  auto t = load({.model = R"({"type":"BPE","unk_token":"<unk>","fuse_unk":true,"byte_fallback":true,)"
                          R"("vocab":{"<unk>":0,"a":1,"<0xE2>":2,"<0x82>":3,"<0xAC>":4},"merges":[]})"});
  // Each byte piece reports the whole char it belongs to.
  auto e = encode(t, "a€xya");
  EXPECT_EQ(e.ids, (Ids{1, 2, 3, 4, 0, 1}));
  EXPECT_EQ(e.offsets, (Offsets{{0, 1}, {1, 4}, {1, 4}, {1, 4}, {4, 6}, {6, 7}}));
}

TEST(Offsets, FollowNormalizationBackToOriginalBytes) {
  const std::string wl = R"({"type":"WordLevel","unk_token":"?","vocab":{"?":0,"i\u0307x":1,"\u00e9":2,"ss":3,"a":4}})";
  auto t = load({.model = wl, .normalizer = R"({"type":"Sequence","normalizers":[{"type":"Lowercase"},{"type":"NFC"},)"
                                            R"({"type":"Replace","pattern":{"String":"ß"},"content":"ss"}]})",
                 .pre_tokenizer = R"({"type":"WhitespaceSplit"})"});
  // İ lowercases to two chars; e + U+0301 composes to é; ß becomes two chars.
  auto e = encode(t, "İX e\u0301 ß a");
  EXPECT_EQ(e.ids, (Ids{1, 2, 3, 4}));
  EXPECT_EQ(e.offsets, (Offsets{{0, 3}, {4, 5}, {8, 10}, {11, 12}}));
}

TEST(Offsets, ComposedMarksLeaveTheMarksAfterThemTheirOwnBytes) {
  // Each text is one word of the vocabulary once NFKC has run. A char
  // composed from several reports the bytes of its first source char; the
  // chars after it keep their own, so the token ends where the text does.
  const std::string wl =
      R"({"type":"WordLevel","unk_token":"?","vocab":{"?":0,"\u00e8\u0301\u0302\u0303\u0304":1,"\ud55c":2,)"
      R"("fi":3,"\u1e09":4,"\u1ea1\u0301":5}})";
  auto t = load({.model = wl, .normalizer = R"({"type":"NFKC"})", .pre_tokenizer = R"({"type":"WhitespaceSplit"})"});
  struct Case {
    std::string text;
    std::uint32_t id;
    std::size_t end;
  } cases[] = {
      // e + grave composes; the four marks after it keep their own bytes.
      {"e\u0300\u0301\u0302\u0303\u0304", 1, 11},
      {"\u1112\u1161\u11AB", 2, 3},  // conjoining jamo L V T -> one syllable
      {"\uFB01", 3, 3},                // the fi ligature expands to two chars
      {"c\u0327\u0301", 4, 1},        // cedilla then acute, both composed
      {"a\u0301\u0323", 5, 5},        // dot below moves first and composes
  };
  for (const auto& c : cases) {
    auto e = encode(t, c.text);
    EXPECT_EQ(e.ids, (Ids{c.id})) << c.text;
    EXPECT_EQ(e.offsets, (Offsets{{0, c.end}})) << c.text;
  }
}

TEST(Normalizers, UnicodeFormsUseUnicode9Data) {
  const std::string wl = R"({"type":"WordLevel","unk_token":"?","vocab":{"?":0,"\u914d":1,)"
                         R"("a\u0323\ud83a\udd44":2,"a\u1DF6\u0323":3,"C":4}})";
  struct Case {
    std::string form, text;
    std::uint32_t id;
  } cases[] = {
      {"NFKC", "\U0001F23B", 1},       // squared CJK char of 9.0 -> its ideograph
      {"NFKC", "\uA7F2", 0},           // modifier letter C of 14.0: kept, not "C"
      {"NFD", "a\U0001E944\u0323", 2}, // Adlam mark of 9.0 goes after the dot below
      {"NFD", "a\u1DF6\u0323", 3},     // mark of 10.0: class 0, nothing moves
  };
  for (const auto& c : cases) {
    auto t = load({.model = wl, .normalizer = R"({"type":")" + c.form + R"("})"});
    EXPECT_EQ(encode(t, c.text).ids, (Ids{c.id})) << c.form << " " << c.text;
  }
}

TEST(BertNormalizer, CleanTextDropsControlAndFormatCharsButKeepsUnassignedOnes) {
  const std::string wl = R"({"type":"WordLevel","unk_token":"?","vocab":{"?":0,"a":1}})";
  auto t = load({.model = wl,
                 .normalizer = R"({"type":"BertNormalizer","clean_text":true,"handle_chinese_chars":false,)"
                               R"("strip_accents":false,"lowercase":false})",
                 .pre_tokenizer = R"({"type":"WhitespaceSplit"})"});
  struct Case {
    std::string text;
    Ids ids;
  } cases[] = {
      {"a \u0001 a", {1, 1}},           // Cc
      {"a \u200B\u00AD a", {1, 1}},     // Cf
      {"a \uE000 a", {1, 1}},           // Co
      {"a \uFFFF a", {1, 0, 1}},        // noncharacter (Cn): an unknown word
      {"a \U0010FFFF a", {1, 0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(encode(t, c.text).ids, c.ids) << c.text;
}

TEST(BertNormalizer, StripsOnlyNonspacingMarksWhereStripAccentsStripsAll) {
  const std::string wl = R"({"type":"WordLevel","unk_token":"?","vocab":{"?":0,"a":1}})";
  auto bert = load({.model = wl,
                    .normalizer = R"({"type":"BertNormalizer","clean_text":false,"handle_chinese_chars":false,)"
                                  R"("strip_accents":true,"lowercase":false})"});
  auto strip = load({.model = wl, .normalizer = R"({"type":"StripAccents"})"});
  struct Case {
    std::string text;
    std::uint32_t bert_id, strip_id;
  } cases[] = {
      {"a\u0301", 1, 1},  // Mn
      {"a\u0940", 0, 1},  // Mc, a Devanagari vowel sign
      {"a\u20E3", 0, 1},  // Me, the enclosing keycap
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(bert, c.text).ids, (Ids{c.bert_id})) << c.text;
    EXPECT_EQ(encode(strip, c.text).ids, (Ids{c.strip_id})) << c.text;
  }
}

TEST(Precompiled, MapsWholeClustersThenSingleChars) {
  // A one-key char map: "A" -> "a" (darts-clone double array by hand).
  std::string bytes;
  auto put = [&](std::uint32_t u) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  };
  put(66 * 4);
  for (std::uint32_t i = 0; i < 66; ++i) {
    std::uint32_t u = 0;
    if (i == 0) u = 1u << 10;                            // root: children at 1 ^ byte
    if (i == 64) u = (1u << 10) | (1u << 8) | 'A';        // 'A', has a leaf at 64 ^ 1
    if (i == 65) u = 0x80000000u | 0;                     // leaf: replacement at 0
    put(u);
  }
  bytes += std::string("a\0", 2);
  static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string enc;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    enc += b64[(n >> 18) & 63];
    enc += b64[(n >> 12) & 63];
    enc += i + 1 < bytes.size() ? b64[(n >> 6) & 63] : '=';
    enc += i + 2 < bytes.size() ? b64[n & 63] : '=';
  }
  const std::string wl = R"({"type":"WordLevel","unk_token":"?","vocab":{"?":0,"a":1,"aB":2,"a\u0301\u0301\u0301":3}})";
  auto t = load({.model = wl, .normalizer = R"({"type":"Precompiled","precompiled_charsmap":")" + enc + R"("})",
                 .pre_tokenizer = R"({"type":"WhitespaceSplit"})"});
  // "A" + U+0301 is one 3-byte cluster starting with a key: the cluster
  // becomes "a" and its accent goes with it. A cluster of 6 bytes or more
  // is mapped char by char, so its accents stay.
  auto e = encode(t, "A\u0301 AB A\u0301\u0301\u0301");
  EXPECT_EQ(e.ids, (Ids{1, 2, 3}));
  EXPECT_EQ(e.offsets, (Offsets{{0, 1}, {4, 6}, {7, 14}}));
}

TEST(ByteLevel, TrimmedOffsetsNeverEndInsideAChar) {
  // Byte-level BPE without merges: one token per byte-level char.
  // "！" is EF BC 81, shown as ï ¼ ģ; the added space is Ġ.
  const std::string vocab = R"({"Ġ":0,"ï":1,"¼":2,"ģ":3,"b":4})";
  auto t = load({.model = R"({"type":"BPE","unk_token":null,"vocab":)" + vocab + R"(,"merges":[]})",
                 .pre_tokenizer = R"({"type":"ByteLevel","add_prefix_space":true,"trim_offsets":true,"use_regex":true})",
                 .post_processor = R"({"type":"ByteLevel","add_prefix_space":true,"trim_offsets":true,"use_regex":true})"});
  auto e = encode(t, "！b");
  EXPECT_EQ(e.ids, (Ids{0, 1, 2, 3, 4}));
  EXPECT_EQ(e.offsets, (Offsets{{0, 0}, {0, 3}, {0, 3}, {0, 3}, {3, 4}}));
}

TEST(AddedTokens, MatchedOnRawTextWithTheirFlags) {
  const std::string added =
      R"([{"id":7,"content":"<s>","single_word":false,"lstrip":false,"rstrip":false,"normalized":false,"special":true},)"
      R"({"id":8,"content":"</s>","single_word":false,"lstrip":true,"rstrip":true,"normalized":false,"special":true},)"
      R"({"id":6,"content":"c","single_word":true,"lstrip":false,"rstrip":false,"normalized":true,"special":false}])";
  auto t = load({.model = kUnigram, .normalizer = R"({"type":"Lowercase"})", .pre_tokenizer = kMetaspace,
                 .added_tokens = added});
  // <s> is cut out before normalisation; </s> takes the spaces around it;
  // "C" lowercases to the added token "c" only where it stands alone.
  auto e = encode(t, "<s>ab  </s> C aCb");
  EXPECT_EQ(e.ids, (Ids{7, 5, 8, 6, 1, 2, 6, 3}));
  EXPECT_EQ(e.offsets, (Offsets{{0, 3}, {3, 5}, {5, 12}, {12, 13}, {13, 14}, {14, 15}, {15, 16}, {16, 17}}));
  EXPECT_EQ(t.special_token_ids(), (Ids{7, 8}));
  EXPECT_EQ(t.token_to_id("</s>"), 8u);
  EXPECT_EQ(t.token_to_id("ab"), 4u);
  EXPECT_EQ(t.id_to_token(5), "▁ab");
  EXPECT_FALSE(t.token_to_id("zz").has_value());
  EXPECT_FALSE(t.id_to_token(1000).has_value());
}

TEST(PostProcessing, SpecialTokensTruncationAndPadding) {
  Parts p{.model = kUnigram, .pre_tokenizer = kMetaspace, .post_processor = kTemplate};
  auto t = load(p);
  auto with = encode(t, "ab ab", true);
  EXPECT_EQ(with.ids, (Ids{7, 5, 5, 8}));
  EXPECT_EQ(with.offsets, (Offsets{{0, 0}, {0, 2}, {2, 5}, {0, 0}}));
  EXPECT_EQ(encode(t, "ab ab", false).ids, (Ids{5, 5}));
  EXPECT_EQ(encode(t, "", true).ids, (Ids{7, 8}));

  p.truncation = R"({"direction":"Right","max_length":4,"strategy":"LongestFirst","stride":0})";
  p.padding = R"({"strategy":{"Fixed":6},"direction":"Right","pad_to_multiple_of":null,"pad_id":0,"pad_type_id":0,"pad_token":"<unk>"})";
  auto limited = load(p);
  // Room for two pieces once <s> and </s> are counted, then padded to 6.
  auto e = encode(limited, "ab ab ab", true);
  EXPECT_EQ(e.ids, (Ids{7, 5, 5, 8, 0, 0}));
  EXPECT_EQ(e.attention_mask, (Ids{1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(e.offsets.back(), (std::pair<std::size_t, std::size_t>{0, 0}));
  auto whole = limited.encode_untruncated("ab ab ab", true);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->ids, (Ids{7, 5, 5, 5, 8}));
  EXPECT_EQ(whole->attention_mask, (Ids{1, 1, 1, 1, 1}));

  p.truncation = R"({"direction":"Left","max_length":3,"strategy":"LongestFirst","stride":0})";
  p.padding = "null";
  auto left = load(p);
  e = encode(left, "a b ab", true);
  EXPECT_EQ(e.ids, (Ids{7, 5, 8}));
  EXPECT_EQ(e.offsets[1], (std::pair<std::size_t, std::size_t>{3, 6}));

  // OnlySecond has nothing to cut in a single sequence: a failure, not a
  // silently longer encoding; the untruncated form is still available.
  p.truncation = R"({"direction":"Right","max_length":3,"strategy":"OnlySecond","stride":0})";
  auto second = load(p);
  EXPECT_EQ(encode(second, "ab", true).ids, (Ids{7, 5, 8}));
  EXPECT_FALSE(second.encode("ab ab", true).has_value());
  EXPECT_TRUE(second.encode_untruncated("ab ab", true).has_value());
}

TEST(PostProcessing, RobertaTrimsAnUnknownSpaceCharToAnEmptyRange) {
  // U+0085 is white space but not in the vocabulary: its <unk> token still
  // stands for that char, so offset trimming empties its range.
  auto t = load({.model = kUnigram, .pre_tokenizer = kMetaspace,
                 .post_processor = R"({"type":"RobertaProcessing","sep":["</s>",8],"cls":["<s>",7],)"
                                   R"("trim_offsets":true,"add_prefix_space":true})"});
  auto e = encode(t, "a\u0085b", true);
  EXPECT_EQ(e.ids, (Ids{7, 1, 2, 0, 3, 8}));
  EXPECT_EQ(e.offsets, (Offsets{{0, 0}, {0, 1}, {0, 1}, {3, 3}, {3, 4}, {0, 0}}));
}

TEST(Encode, RejectsInvalidUtf8) {
  auto t = load({.model = kUnigram, .pre_tokenizer = kMetaspace});
  auto e = t.encode(std::string("a\xC3(b"), true);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error().message(), "text is not valid UTF-8");
}

TEST(PreTokenizers, SplitBehaviours) {
  const std::string wl = R"({"type":"WordLevel","unk_token":"?","vocab":{"?":0}})";
  struct Case {
    std::string pre;
    std::string text;
    Offsets expected;
  } cases[] = {
      {R"({"type":"Whitespace"})", "ab, c!d", {{0, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 7}}},
      {R"({"type":"Digits","individual_digits":false})", "a12b3", {{0, 1}, {1, 3}, {3, 4}, {4, 5}}},
      {R"({"type":"Digits","individual_digits":true})", "a12", {{0, 1}, {1, 2}, {2, 3}}},
      {R"({"type":"Punctuation","behavior":"MergedWithNext"})", "a.b.", {{0, 1}, {1, 3}, {3, 4}}},
      {R"({"type":"Split","pattern":{"String":"-"},"behavior":"MergedWithPrevious","invert":false})", "a-b--c",
       {{0, 2}, {2, 4}, {4, 5}, {5, 6}}},
      {R"({"type":"Split","pattern":{"Regex":"-+"},"behavior":"Removed","invert":false})", "a-b--c",
       {{0, 1}, {2, 3}, {5, 6}}},
      {R"({"type":"Split","pattern":{"Regex":"\\p{L}+"},"behavior":"Removed","invert":true})", "ab1é",
       {{0, 2}, {3, 5}}},
      {R"({"type":"Split","pattern":{"Regex":"-"},"behavior":"Contiguous","invert":false})", "a--b",
       {{0, 1}, {1, 3}, {3, 4}}},
      {R"({"type":"CharDelimiterSplit","delimiter":"_"})", "a_b", {{0, 1}, {2, 3}}},
  };
  for (const auto& c : cases) {
    auto t = load({.model = wl, .pre_tokenizer = c.pre});
    EXPECT_EQ(encode(t, c.text).offsets, c.expected) << c.pre;
  }
}

}  // namespace

// Hostile files: each is refused, or its encoding fails, with a message,
// instead of overflowing the stack or allocating what the file says.

// `depth` Sequences of `type`, each holding the next, around `leaf`.
std::string nested(std::string_view type, std::string_view list, std::size_t depth, std::string_view leaf) {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += R"({"type":")" + std::string(type) + R"(",")" + std::string(list) + R"(":[)";
  out += leaf;
  for (std::size_t i = 0; i < depth; ++i) out += "]}";
  return out;
}

TEST(HostileTokenizerFiles, DeeplyNestedSequencesAreRefused) {
  struct Case {
    Parts parts;
    std::string message_part;
  };
  const Case cases[] = {
      {{.model = kUnigram, .normalizer = nested("Sequence", "normalizers", 20000, R"({"type":"NFC"})")}, "normalizer"},
      {{.model = kUnigram, .pre_tokenizer = nested("Sequence", "pretokenizers", 20000, kMetaspace)}, "pre-tokenizer"},
      {{.model = kUnigram, .post_processor = nested("Sequence", "processors", 20000, kTemplate)}, "post-processor"},
  };
  for (const Case& c : cases) {
    auto t = Tokenizer::from_json(tokenizer_json(c.parts));
    ASSERT_FALSE(t.has_value()) << c.message_part;
    EXPECT_NE(t.error().message().find(c.message_part + " Sequence nested too deeply"), std::string::npos)
        << t.error().message();
  }
  // Real files nest a level or two: still read.
  load({.model = kUnigram, .normalizer = nested("Sequence", "normalizers", 3, R"({"type":"NFC"})"),
        .pre_tokenizer = nested("Sequence", "pretokenizers", 3, kMetaspace)});
}

TEST(HostileTokenizerFiles, HugeTruncationAndPaddingLengthsAreRefusedAtLoad) {
  const std::string pad_tail = R"(,"direction":"Right","pad_id":0,"pad_type_id":0,"pad_token":"<unk>"})";
  struct Case {
    std::string truncation = "null";
    std::string padding = "null";
  };
  const Case cases[] = {
      {.padding = R"({"strategy":{"Fixed":18446744073709551615},"pad_to_multiple_of":null)" + pad_tail},
      {.padding = R"({"strategy":"BatchLongest","pad_to_multiple_of":9223372036854775808)" + pad_tail},
      {.padding = R"({"strategy":{"Fixed":4000000000},"pad_to_multiple_of":null)" + pad_tail},
      {.truncation = R"({"direction":"Right","max_length":18446744073709551615,"strategy":"LongestFirst","stride":0})"},
  };
  for (const Case& c : cases) {
    auto t = Tokenizer::from_json(tokenizer_json({.model = kUnigram, .truncation = c.truncation, .padding = c.padding}));
    ASSERT_FALSE(t.has_value()) << c.padding << c.truncation;
    EXPECT_NE(t.error().message().find("is larger than 1048576 tokens"), std::string::npos) << t.error().message();
  }
  auto at_limit = load({.model = kUnigram, .truncation = R"({"max_length":1048576})",
                        .padding = R"({"strategy":"BatchLongest","pad_to_multiple_of":8)" + pad_tail});
  EXPECT_EQ(at_limit.truncation_max_length(), std::optional<std::size_t>(1048576));
  EXPECT_EQ(encode(at_limit, "ab").ids.size(), 8u);
}

TEST(HostileTokenizerFiles, ANormalizerThatBlowsTheTextUpFails) {
  // The replacement is 100,000 times its pattern; 3 KB of text would grow to
  // 300 MB (and its alignment to 16 bytes a byte on top).
  const std::string replace = R"({"type":"Replace","pattern":{"String":"a"},"content":")" + std::string(100000, 'b') + R"("})";
  for (const std::string& normalizer :
       {replace, R"({"type":"Sequence","normalizers":[)" + replace + R"(,{"type":"NFC"}]})"}) {
    auto t = load({.model = kUnigram, .normalizer = normalizer});
    auto e = t.encode(std::string(3000, 'a'), false);
    ASSERT_FALSE(e.has_value());
    EXPECT_EQ(e.error().message(), "the normalizer makes the text too long");
  }
  // Growth within bounds still works, including a long prefix on a short piece.
  auto grows = load({.model = kUnigram,
                     .normalizer = R"({"type":"Sequence","normalizers":[{"type":"Replace","pattern":{"String":"c"},)"
                                   R"("content":"ab"},{"type":"Prepend","prepend":")" + std::string(200, 'c') + R"("}]})"});
  EXPECT_FALSE(encode(grows, "c").ids.empty());
}
