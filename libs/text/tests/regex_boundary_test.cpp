// \b and \B are shortened to one look-behind where the piece after them
// settles one side. These tests hold the shortened form to the general one.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "regex_dialect.hpp"
#include "regex_shape.hpp"

namespace quorvel::text::detail {
namespace {

// A wrong Word or NonWord would make the translator drop a side of \b that still matters, whereas
// Unknown only costs speed. That is why optional, mixed and zero-width pieces are all expected to
// be Unknown.
TEST(NextChar, ClassifiesThePieceAfterAPosition) {
  struct Case {
    std::string pattern;  // classified from offset 0
    NextChar expected;
  } cases[] = {
      {"abc", NextChar::Word},
      {"É", NextChar::Word},
      {"\\d{2}", NextChar::Word},
      {"\\w+", NextChar::Word},
      {"[A-Z]", NextChar::Word},
      {"[A-Za-z0-9_]+", NextChar::Word},
      {"(?i)(?:Rue|Avenue|Av\\.?)", NextChar::Word},
      {"(?i:van|den)", NextChar::Word},
      {"(?<street>Rue|Place)", NextChar::Word},
      {"((a)|b)", NextChar::Word},
      {"\\x{e9}", NextChar::Word},
      {"-", NextChar::NonWord},
      {"\\s+", NextChar::NonWord},
      {"[ .,]", NextChar::NonWord},
      {"\\.", NextChar::NonWord},
      {"[À-Ÿ]", NextChar::Unknown},   // U+00D7 × lies in the range
      {"[a-z'’]", NextChar::Unknown},  // mixed
      {"a?", NextChar::Unknown},
      {"a*", NextChar::Unknown},
      {"a{0,3}", NextChar::Unknown},
      {"a{2}", NextChar::Word},
      {"(?:a|-)", NextChar::Unknown},
      {"(?:a|)", NextChar::Unknown},
      {"(?:ab)?", NextChar::Unknown},
      {".", NextChar::Unknown},
      {"[^a]", NextChar::Unknown},
      {"\\D", NextChar::Unknown},
      {"\\p{L}", NextChar::Unknown},
      {"$", NextChar::Unknown},
      {"", NextChar::Unknown},
      {"(?=a)a", NextChar::Unknown},
      {"(?x) a", NextChar::Unknown},
      {"(?:x{|y)}", NextChar::Word},  // '{' is a literal here: the group still ends at ')'
      {"\\Qa\\E", NextChar::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_next_char(c.pattern, 0), c.expected) << c.pattern;
}

// Owns the compiled pattern, so that it is freed on the early return as well; pcre2_code_free
// accepts null.
struct Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

// All matches of the translated pattern, as (start, end) pairs, with the
// same options as the library but without any of its machinery.
std::vector<std::pair<std::size_t, std::size_t>> all_matches(const std::string& pcre2, const std::string& text) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code c;
  c.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pcre2.data()), pcre2.size(),
                         PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_CIRCUMFLEX, &error, &offset, nullptr);
  // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded here
  // and a null pattern leaves with an empty list below.
  EXPECT_NE(c.code, nullptr) << pcre2;
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (!c.code) return out;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(c.code, nullptr);
  std::size_t pos = 0;
  // The end position itself is tried too, so that an empty text is searched once and a zero-width
  // match at the end is found.
  while (pos <= text.size()) {
    const int rc = pcre2_match(c.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), pos, 0, data, nullptr);
    // A negative result means no match or an error, and either one ends the walk.
    if (rc < 0) break;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    out.emplace_back(ov[0], ov[1]);
    // After an empty match the start moves on one byte, or the same match would come back forever.
    // The loop below then skips continuation bytes, because PCRE2 in UTF mode refuses a start
    // offset inside a character.
    pos = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  pcre2_match_data_free(data);
  return out;
}

TEST(BoundaryForms, ShortenedBoundariesFindWhatTheGeneralFormFinds) {
  const std::string patterns[] = {
      R"(\b[A-Z][a-z]+\b)",
      R"(\b\d{2}[./-]\d{2}[./-]\d{4}\b)",
      R"((?i)\b(?:rue|avenue|av\.?)\s+\w+)",
      R"(\b-\d+)",
      R"(\B\d)",
      R"(\B-)",
      R"(x\b)",
      R"(\b(?:Dr|Prof)\.?\s)",
      R"(\b\s)",
      R"(\b[À-ÿ]+\b)",
      R"(\b\w)",
      R"(\b\W)",
      R"(\b(?i:van|den)\b)",
  };
  // The empty and one-character texts put a position at the edge of the text, where one neighbour
  // does not exist. The × signs are not word characters although they lie inside [À-ÿ].
  const std::string texts[] = {
      "Jan Peeters, 12.03.2021 - rue Haute 5, AV. Louise -12 a-3 x-1",
      "Dr. Émile ×Dupont Prof Rene\xCC\x81 van den Berg 3×4 ×× _x_ 12/03/1984b",
      "", " ", "-", "a", "ab-cd", "\n\nx\n",
  };
  for (const std::string& pattern : patterns) {
    // Both forms come from the same pattern and must give equal byte offsets, empty matches
    // included; the general form serves as the reference.
    auto shortest = translate_pattern(pattern, PatternSource::Trusted, BoundaryForm::Shortest);
    auto general = translate_pattern(pattern, PatternSource::Trusted, BoundaryForm::General);
    ASSERT_TRUE(shortest && general) << pattern;
    for (const std::string& text : texts)
      EXPECT_EQ(all_matches(shortest->pcre2, text), all_matches(general->pcre2, text)) << pattern << " on " << text;
  }
}

// The boundary form is left to its default here. [A-Z] always consumes a word character, so \b
// holds exactly when no word character comes before, which one negative look-behind can say. A dot
// may match either kind, so both sides must still be tested.
TEST(BoundaryForms, ShorteningIsUsedWhereThePieceAfterIsKnown) {
  auto name = translate_pattern(R"(\b[A-Z])", PatternSource::Trusted);
  ASSERT_TRUE(name);
  EXPECT_TRUE(name->pcre2.starts_with("(?<!")) << name->pcre2;
  auto unknown = translate_pattern(R"(\b.)", PatternSource::Trusted);
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->pcre2.starts_with("(?:")) << unknown->pcre2;
}

}  // namespace
}  // namespace quorvel::text::detail
