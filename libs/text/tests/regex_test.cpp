/*
 * Tests the regex wrapper from pattern to match: the dialect, malformed UTF-8, sub-ranges, limits,
 * threads, and the difference between built-in, trusted and user patterns. The common path is to
 * compile a pattern, wrap the text in a Subject, search it, and compare matched strings or byte
 * ranges. Searches return a result in two layers: the outer one tells whether the search ran, the
 * inner one holds the answer. So `m && *m` checks both, and a single `*` in an expectation steps
 * past the outer layer to the yes or no.
 */
#include "quorvel/text/regex.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <unicode/uchar.h>

#include "quorvel/base/panic.hpp"
#include "quorvel/text/unicode.hpp"
#include "quorvel/text/utf8.hpp"

namespace quorvel::text {
namespace {

// Five code points in six bytes. The accent is a separate mark, so the name is one word only if \w
// accepts marks.
const std::string kNfdRene = "Rene\xCC\x81";  // e + U+0301 COMBINING ACUTE ACCENT

// Used where the pattern is expected to compile; a failure is recorded with the pattern and the
// error message.
Regex must_compile(std::string_view pattern) {
  auto re = Regex::compile(pattern);
  EXPECT_TRUE(re.has_value()) << pattern << ": " << (re ? "" : re.error().message());
  return std::move(*re);
}

// Every match of `pattern` in `text`, as the matched strings.
std::vector<std::string> matches(std::string_view pattern, std::string_view text) {
  Regex re = must_compile(pattern);
  Subject subject(text);
  auto all = re.find_all(subject);
  // A failed search also leaves the list empty, so it is reported here; otherwise it would pass in
  // the cases that expect no match.
  EXPECT_TRUE(all.has_value()) << pattern;
  std::vector<std::string> out;
  if (all) {
    for (const Match& m : *all) out.emplace_back(m.str(text));
  }
  return out;
}

using Strings = std::vector<std::string>;

// One row of the dialect table. GoogleTest finds PrintTo through the argument's type and prints
// the short label instead of the whole structure.
struct DialectCase {
  const char* what;
  std::string pattern;
  std::string text;
  Strings expected;
  friend void PrintTo(const DialectCase& c, std::ostream* os) { *os << c.what; }
};

class DialectTest : public ::testing::TestWithParam<DialectCase> {};

// Compares the complete list in order, so an extra, missing or shortened match fails the row.
TEST_P(DialectTest, FindsExactlyTheExpectedMatches) {
  const DialectCase& c = GetParam();
  EXPECT_EQ(matches(c.pattern, c.text), c.expected) << c.what;
}

// An empty expected list means that nothing may match. The last two rows also show that an empty
// match touching the end of the previous match is not reported: x* on "éx" gives "" at 0 and "x"
// at 2, but nothing at 3. On "ab", a* gives "a" and then only the empty match at 2.
INSTANTIATE_TEST_SUITE_P(
    Dialect, DialectTest,
    ::testing::Values(
        // \b and \w are Unicode-aware, marks included.
        DialectCase{"boundary before a capital with an accent", R"(\bÉ\w+)", "l'Étienne et Émile, XÉric", {"Étienne", "Émile"}},
        DialectCase{"no boundary between e and its combining accent", R"(\w+\b)", kNfdRene + " X", {kNfdRene, "X"}},
        DialectCase{"\\w takes in a combining mark", R"(^\w+$)", kNfdRene, {kNfdRene}},
        DialectCase{"\\B inside a decomposed word", R"(ne\B)", kNfdRene, {"ne"}},
        DialectCase{"footnote digit is neither \\w nor \\d", R"(\d+|\w+)", "12² mg", {"12", "mg"}},
        DialectCase{"\\d takes digits of other scripts", R"(\d+)", "١٢٣ and 45", {"١٢٣", "45"}},
        DialectCase{"\\W is the complement of the dialect's \\w", R"(\W+)", "a²b\xCC\x81 c", {"²", " "}},
        DialectCase{"\\W inside a class", R"([\W\d]+)", "ab12,é3 x", {"12,", "3 "}},
        DialectCase{"negated class holding \\W", R"([^\W\d]+)", "ab12,é3x", {"ab", "é", "x"}},
        DialectCase{"\\s is White_Space (NBSP in, U+180E out)", R"(\s)", "a\u00A0b\u180Ec\u2003d", {"\u00A0", "\u2003"}},
        DialectCase{"\\S inside a class", R"([\S]+)", "ab\u00A0cd", {"ab", "cd"}},
        DialectCase{"connector punctuation and joiners are word chars", R"(\w+)", "snake_case a\u200Db", {"snake_case", "a\u200Db"}},
        // Case folding.
        DialectCase{"(?i) folds é and É", R"((?i)été)", "ÉTÉ Été", {"ÉTÉ", "Été"}},
        DialectCase{"(?i) folds sigma forms", R"((?i)σ+)", "Σσς", {"Σσς"}},
        DialectCase{"scoped (?i:...) in a case-sensitive pattern", R"((?i:van|den)\s+[A-Z]\w+)", "VAN Dijk, van dijk, Den Berg",
                    {"VAN Dijk", "Den Berg"}},
        DialectCase{"(?im) combined", R"((?im)^naam:\s*(\w+)$)", "x\nNAAM: Jan\nnaam: Piet", {"NAAM: Jan", "naam: Piet"}},
        // Ranges are code-point ranges.
        DialectCase{"[À-Ÿ] runs from U+00C0 to U+0178", R"([À-Ÿ])", "¿ŸÿŁŹa", {"Ÿ", "ÿ", "Ł"}},
        DialectCase{"[À-ÿ] ends at U+00FF", R"([À-ÿ]+)", "Àÿ Ÿ", {"Àÿ"}},
        // Anchors and lines.
        DialectCase{"$ only at the very end, not before a final LF", R"(x$)", "x\n", {}},
        DialectCase{"$ at the very end", R"(x$)", "ax", {"x"}},
        DialectCase{"(?m) ends lines at LF only; CR is ordinary", R"((?m)^\w+.$)", "ab\r\ncd\n", {"ab\r", "cd"}},
        DialectCase{"(?m)^ after a final LF", R"((?m)^)", "a\n", {"", ""}},
        DialectCase{". does not match LF", R"(a.b)", "a\nb a\rb", {"a\rb"}},
        DialectCase{"^ only at the start without (?m)", R"(^\w)", "a\nb", {"a"}},
        // Repetition and alternation.
        DialectCase{"lazy repetition", R"(<.+?>)", "<a><b>", {"<a>", "<b>"}},
        DialectCase{"leftmost-first alternation", R"(Dr|Dr\.)", "Dr.", {"Dr"}},
        // Escapes.
        DialectCase{"\\x{...} and \\x22", R"(\x{e9}\x22)", "é\"", {"é\""}},
        DialectCase{"\\uXXXX and \\u{...}", R"(\u00e9\u{1F600})", "é😀", {"é😀"}},
        DialectCase{"\\x then a digit keeps PCRE2's meaning", R"(\x41)", "A", {"A"}},
        // Empty matches: reported once, then one character is stepped over.
        DialectCase{"empty matches step by code point", R"(x*)", "éx", {"", "x"}},
        DialectCase{"empty match at the end", R"(a*)", "ab", {"a", ""}}));

// The shorthands, in and outside classes, against the character data of
// unicode.hpp, over planes 0 and 1. PCRE2 10.42 carries Unicode 14, so the
// characters added in Unicode 15 (ICU 72 knows them) are left out.
TEST(Regex, ShorthandsAgreeWithTheCharacterProperties) {
  // Compiled once, ahead of a loop of more than 100,000 rounds. The forms inside a class are
  // separate patterns because a shorthand has to keep its meaning there as well.
  const Regex word = must_compile(R"(\w)"), word_in_class = must_compile(R"([\w])"), non_word = must_compile(R"(\W)"),
              non_word_in_class = must_compile(R"([\W])"), digit = must_compile(R"(\d)"), space = must_compile(R"(\s)"),
              non_space = must_compile(R"([\S])");
  int mismatches = 0;
  // Stops after ten mismatches, so that one wrong shorthand does not flood the output.
  for (char32_t cp = 0; cp < 0x20000 && mismatches < 10; ++cp) {
    // append_utf8 would write U+FFFD for a surrogate, and the round would then compare two
    // different characters.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    UVersionInfo age;
    u_charAge(static_cast<UChar32>(cp), age);
    // age[0] is the major Unicode version that introduced the character. Unassigned code points
    // have age 0 and therefore stay in the test.
    if (age[0] >= 15) continue;
    std::string text;
    append_utf8(text, cp);
    const Subject subject(text);
    const bool w = is_word_char(cp);
    // The subject is exactly one character, so a full match tells whether that character belongs
    // to the shorthand's set.
    const bool ok = *word.full_match(subject) == w && *word_in_class.full_match(subject) == w &&
                    *non_word.full_match(subject) == !w && *non_word_in_class.full_match(subject) == !w &&
                    *digit.full_match(subject) == is_decimal_digit(cp) && *space.full_match(subject) == is_white_space(cp) &&
                    *non_space.full_match(subject) == !is_white_space(cp);
    if (!ok) {
      ++mismatches;
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
    }
  }
}

// An empty text has one empty run, while a text with no valid sequence has no runs at all. The
// string literals are split after \xFF because a hex escape would otherwise swallow the digits
// that follow it.
TEST(Subject, ValidRunsAreTheMaximalStretchesBetweenInvalidBytes) {
  struct Case {
    std::string text;
    std::vector<ByteRange> runs;
  } cases[] = {
      {"", {{0, 0}}},
      {"plain ascii text, longer than a word", {{0, 36}}},
      {"0123456\xFF" "89abcdef", {{0, 7}, {8, 16}}},  // at the end of an 8-byte block
      {"01234567\xFF" "9abcdef", {{0, 8}, {9, 16}}},  // at the start of the next one
      {"0123456789abcd\xC3\xA9", {{0, 16}}},          // a valid pair across a block edge
      {"0123456789abcde\xC3", {{0, 15}}},             // cut at the very end
      {"\xFF\xFE", {}},
      {"\xE2\x82" "abc\xED\xA0\x80", {{2, 5}}},       // truncated sequence, then a surrogate
  };
  for (const Case& c : cases) {
    const Subject subject(c.text);
    EXPECT_EQ(subject.valid_runs(), c.runs) << c.text;
    // Text is valid exactly when a single run covers it from end to end; the lone run {2, 5} in
    // the last row does not.
    EXPECT_EQ(subject.valid_utf8(), c.runs.size() == 1 && c.runs[0] == (ByteRange{0, c.text.size()})) << c.text;
  }
}

TEST(Regex, MatchesOnBothSidesOfAnInvalidByte) {
  // The FF sits at byte 3, and the C3 at byte 8 is a lead byte with no continuation. That puts
  // Piet at 4 to 8 and, after the space, Marie at 10 to 15.
  const std::string text = "Jan\xFFPiet\xC3 Marie";
  Regex re = must_compile(R"(\b[A-Z]\w+\b)");
  Subject subject(text);
  EXPECT_FALSE(subject.valid_utf8());
  // Ranges must count from the start of the whole text and not from the valid run in which the
  // match was found, or the two range checks below would fail.
  auto all = re.find_all(subject);
  ASSERT_TRUE(all.has_value());
  Strings found;
  for (const Match& m : *all) found.emplace_back(m.str(text));
  EXPECT_EQ(found, (Strings{"Jan", "Piet", "Marie"}));
  // Stops the test before the indexing below if a match is missing.
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[1].range(), (ByteRange{4, 8}));
  EXPECT_EQ((*all)[2].range(), (ByteRange{10, 15}));
}

// A valid run ends at the bad byte, but the text does not: ^ must not hold after it, nor $ before
// it. The last check shows that $ still holds at the real end.
TEST(Regex, InvalidByteIsNeitherStartNorEndOfText) {
  const std::string text = "ab\xFF" "cd";
  Subject subject(text);
  EXPECT_EQ(must_compile("^cd").find_all(subject)->size(), 0u);
  EXPECT_EQ(must_compile("ab$").find_all(subject)->size(), 0u);
  EXPECT_EQ(must_compile("cd$").find_all(subject)->size(), 1u);
}

TEST(Regex, SubjectOfASubRangeSeesItsOwnEnds) {
  const std::string text = "--Jan--";
  Regex re = must_compile(R"(^\w+$)");
  Subject whole(text);
  EXPECT_FALSE(*re.is_match(whole));
  // The Subject covers only "Jan", so ^ and $ hold at its edges, and offsets count from there: the
  // match is {0, 3}, not {2, 5}.
  Subject part(std::string_view(text).substr(2, 3));
  auto m = re.find_at(part);
  ASSERT_TRUE(m && *m);
  EXPECT_EQ((*m)->range(), (ByteRange{0, 3}));
}

TEST(Regex, FindAtKeepsTheTextBeforeTheStartAsContext) {
  const std::string text = "ab cd";
  Regex re = must_compile(R"(\b\w)");
  Subject subject(text);
  // Searching only the remainder "b cd" would lose the 'a' and wrongly report a boundary at 1; the
  // right answer is the 'c' at 3.
  auto m = re.find_at(subject, 1);  // 'b' follows 'a': no boundary there
  ASSERT_TRUE(m && *m);
  EXPECT_EQ((*m)->start(), 3u);
  // A start inside a multi-byte character moves to the next character.
  const std::string accented = "éa";
  // "é" fills bytes 0 and 1, so a start at 1 moves to 2, where the 'a' is.
  Subject s2(accented);
  auto m2 = must_compile(".").find_at(s2, 1);
  ASSERT_TRUE(m2 && *m2);
  EXPECT_EQ((*m2)->range(), (ByteRange{2, 3}));
  // A start past the end, here 4 in a text of three bytes, is a search that finds nothing and not
  // an error.
  EXPECT_FALSE(*must_compile(".").find_at(s2, 4));
}

TEST(Regex, GroupsThatDidNotTakePartAreEmpty) {
  Regex re = must_compile(R"((a)|(b))");
  // capture_count leaves out the whole match, while group_count below includes it as group 0,
  // hence 2 and 3.
  EXPECT_EQ(re.capture_count(), 2u);
  const std::string text = "b";
  Subject subject(text);
  auto m = re.find_at(subject);
  ASSERT_TRUE(m && *m);
  EXPECT_EQ((*m)->group_count(), 3u);
  // str gives "" for a group that took no part, just as for one that matched nothing, so only
  // has_value can tell the two apart.
  EXPECT_FALSE((*m)->group(1).has_value());
  EXPECT_EQ((*m)->group(2), (ByteRange{0, 1}));
  EXPECT_EQ((*m)->str(text, 1), "");
}

TEST(Regex, FullMatchMustSpanTheWholeSubject) {
  // A plain search of "ab" would stop at the first alternative, "a". A full match must go on to
  // the second one, so it cannot be a search followed by a length check.
  Regex re = must_compile(R"(a|ab)");
  EXPECT_TRUE(*re.full_match(Subject("ab")));
  EXPECT_FALSE(*re.full_match(Subject("abc")));
  EXPECT_FALSE(*re.full_match(Subject("xab")));
  // The dot must not consume an invalid byte.
  EXPECT_FALSE(*must_compile("a.b").full_match(Subject("a\xFF" "b")));
}

// Patterns still match without the JIT, only more slowly, so losing it has to be checked directly,
// both for trusted and for user patterns.
TEST(Regex, JitIsActive) {
  EXPECT_TRUE(must_compile(R"(\b\w+\b)").jit_active());
  auto user = Regex::compile_user(R"(\d{4})");
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->jit_active());
}

TEST(Regex, CompileErrorsNameTheOffsetInTheOriginalPattern) {
  // The pattern is seven characters long and its group is still open at the end, hence offset 7.
  // An offset counted in the translated pattern could differ, as \w may be written out at greater
  // length there.
  auto re = Regex::compile(R"(\w\w(ab)");
  ASSERT_FALSE(re);
  EXPECT_EQ(re.error().code, RegexErrc::InvalidPattern);
  EXPECT_NE(re.error().message().find("offset 7"), std::string::npos) << re.error().message();
}

// Look-around, back-references, recursion, callouts, verbs, atomic groups, conditionals, \K, \C
// and \Q quoting are refused for user patterns. The code must be UnsupportedSyntax, which tells a
// refusal from a malformed pattern.
TEST(Regex, UserPatternsOutsideTheDialectAreRefused) {
  const char* refused[] = {
      R"(a(?=b))", R"(a(?!b))", R"((?<=a)b)", R"((?<!a)b)", R"((a)\1)", R"((?<n>a)\k<n>)", R"((a)\g1)",
      R"((?P<n>a)(?P=n))", R"((a|(?R)))", R"((a)(?1))", R"((?&n)(?<n>a))", R"((?C1)a)", R"((*SKIP)a)",
      R"((*NO_JIT)a)", R"(a\K)", R"(\C)", R"((?>a+))", R"((?(1)a|b))", R"(\Qa.b\E)", R"([\Q]\E])",
  };
  for (const char* pattern : refused) {
    auto re = Regex::compile_user(pattern);
    ASSERT_FALSE(re) << pattern;
    EXPECT_EQ(re.error().code, RegexErrc::UnsupportedSyntax) << pattern;
  }
  // [(?=] holds the characters of a look-ahead as plain class members, so the refusal cannot be a
  // mere search for "(?=" in the pattern.
  const char* accepted[] = {R"((?i)\bdossier\s*n°\s*(\d+))", R"((?:ab)+?)", R"((?<name>x))", R"([(?=])", R"((?-i:x))"};
  for (const char* pattern : accepted) EXPECT_TRUE(Regex::compile_user(pattern)) << pattern;
}

TEST(Regex, CatastrophicUserPatternFailsInsteadOfReportingNoMatch) {
  // The final "!" keeps $ from ever holding after the run of a's. The nested repetition then tries
  // every way to split the run, and the number of ways doubles with each further letter.
  const std::string subject_text = std::string(5000, 'a') + "!";
  const std::string spaced = [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "word ";
    return s + "!";
  }();
  // The texts are held by reference, so they are named locals that outlive the table.
  struct Case {
    const char* pattern;
    const std::string& text;
  } cases[] = {{R"((a+)+$)", subject_text}, {R"((\w+\s?)*$)", spaced}, {R"((a|aa)+$)", subject_text}};
  for (const Case& c : cases) {
    auto re = Regex::compile_user(c.pattern);
    ASSERT_TRUE(re) << c.pattern;
    Subject subject(c.text);
    auto all = re->find_all(subject);
    // An exhausted limit has to surface as an error; an empty list would tell the caller that the
    // text holds no match.
    ASSERT_FALSE(all) << c.pattern;
    EXPECT_EQ(all.error().code, RegexErrc::MatchLimit) << c.pattern;
    // The message must not repeat the searched text, of which "word" is a sample.
    EXPECT_EQ(all.error().message().find("word"), std::string::npos);
  }
}

TEST(Regex, LongRepeatedGroupsDoNotExhaustTheJitStack) {
  std::string text;
  // Gives 60,000 bytes that must come back as a single match. A repeated group can need more stack
  // with each round, and PCRE2's JIT code has only a small one by default.
  for (int i = 0; i < 20000; ++i) text += "ab-";
  Regex re = must_compile(R"((?:(?:ab|cd)-)+)");
  Subject subject(text);
  auto all = re.find_all(subject);
  ASSERT_TRUE(all) << all.error().message();
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].range(), (ByteRange{0, text.size()}));
}

TEST(Regex, OneRegexServesManyThreadsAtOnce) {
  // All threads share this one instance, while each makes its own Subject.
  const Regex& re = Regex::builtin(R"(\b(\d{2})/(\d{2})/(\d{4})\b)", "valid test date regex");
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "vu le 12/03/2021, revu le 01/02/2022. ";
  // One slot for each thread, sized before the first one starts, so the threads write without a
  // lock and nothing moves under them.
  std::vector<std::size_t> counts(6, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < counts.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        Subject subject(text);
        auto all = re.find_all(subject);
        // A failed search adds nothing and so shows up as a wrong total below.
        counts[t] += all ? all->size() : 0;
        // full_match compiles its anchored form on first use, from any thread.
        (void)re.full_match(Subject("12/03/2021"));
      }
    });
  }
  // The counts may be read only after every thread has ended.
  for (std::thread& t : threads) t.join();
  // The text repeats a sentence with two dates 2000 times, so each of the five rounds finds 4000
  // matches.
  for (std::size_t c : counts) EXPECT_EQ(c, 5u * 4000u);
  EXPECT_TRUE(*re.full_match(Subject("12/03/2021")));
}

TEST(Regex, EscapedLiteralMatchesItselfExactly) {
  // The first literal is a raw string: its \n is a backslash and an 'n', not a line feed. The
  // empty literal has to survive escaping as well.
  const std::string literals[] = {R"(a.b*c+d?e(f)g|h[i]j{1}k^l$m\n#o&p-q~r s)", "Dr. (Jan) [x]", "É.-É", "\\", ""};
  for (const std::string& literal : literals) {
    Regex re = must_compile(escape_literal(literal));
    const std::string text = "<" + literal + ">";
    Subject subject(text);
    auto m = re.find_at(subject);
    ASSERT_TRUE(m && *m) << literal;
    EXPECT_EQ((*m)->str(text), literal);
    // The empty pattern already matches at 0, before the "<"; the others can first match at 1,
    // just after it.
    if (!literal.empty()) {
      EXPECT_EQ((*m)->start(), 1u) << literal;
    }
    EXPECT_TRUE(*re.full_match(Subject(literal))) << literal;
    // Escaped text stays literal in extended mode too, where # and spaces mean something.
    EXPECT_TRUE(*must_compile("(?x)" + escape_literal(literal)).full_match(Subject(literal))) << literal;
  }
}

TEST(Regex, BuiltinIsCompiledOnceAndPanicsOnBrokenPatterns) {
  const Regex& a = Regex::builtin(R"(\d{2})", "valid test regex");
  const Regex& b = Regex::builtin(R"(\d{2})", "valid test regex");
  // Equal addresses show that a second request for the same pattern returns the instance already
  // made.
  EXPECT_EQ(&a, &b);
  try {
    (void)Regex::builtin("(unclosed", "valid broken regex");
    FAIL() << "expected a panic";
  } catch (const ProgrammingError& e) {
    // The panic carries the second argument of builtin as its message.
    EXPECT_STREQ(e.what(), "valid broken regex");
  }
}

// constinit demands constant initialisation, so these objects are ready before any dynamic
// start-up code runs and no pattern is compiled then. That also lets the broken one below exist
// without failing until it is used.
constinit const LazyRegex kLazyDigits{R"(\d{3} \d)"};
// Takes a function in place of a literal, since a string assembled at run time could not be part
// of a constant initialiser.
constinit const LazyRegex kLazyBuilt{[] { return std::string(R"(\d{3})") + " " + R"(\d)"; }};
constinit const LazyRegex kLazyBroken{"(unclosed"};

TEST(LazyRegex, CompiledOnFirstUseAsTheBuiltinPatternForEveryThread) {
  // Many threads reach the first use at once; all get the one instance.
  std::vector<const Regex*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Each thread writes only its own element, so the vector needs no lock.
    threads.emplace_back([&seen, i] { seen[i] = &kLazyDigits.get(); });
  }
  for (auto& t : threads) t.join();
  const Regex& builtin = Regex::builtin(R"(\d{3} \d)", "valid test regex");
  // Sharing the address with Regex::builtin shows that both routes end at the same compiled
  // instance, whichever came first.
  for (const Regex* r : seen) EXPECT_EQ(r, &builtin);
  EXPECT_EQ(&*kLazyDigits, &builtin);
  // A built-in pattern: its blank also matches a no-break space.
  EXPECT_TRUE(*kLazyDigits->full_match(Subject("123\xC2\xA0" "4")));
  // A pattern assembled by a function is the same pattern.
  EXPECT_EQ(&kLazyBuilt.get(), &builtin);
}

TEST(LazyRegex, ABrokenPatternPanicsAtFirstUse) {
  // Both calls must throw: a first failure must not leave behind a state in which the second get()
  // returns something.
  EXPECT_THROW((void)kLazyBroken.get(), ProgrammingError);
  EXPECT_THROW((void)kLazyBroken.get(), ProgrammingError);  // and at every later use
}

// In built-in patterns a space stands for the other blanks too; patterns a
// user typed, and other trusted ones, keep the space as written.
TEST(Regex, BuiltinBlanksAlsoMatchNoBreakAndFigureSpaces) {
  // The UTF-8 bytes of U+00A0, U+2007 and U+202F, in that order.
  const std::string other_blanks[] = {"\xC2\xA0", "\xE2\x80\x87", "\xE2\x80\xAF"};
  // other_user also holds for patterns compiled with Regex::compile, so the loop below checks both
  // kinds against it. For [^ ] the values turn round: widening the space in a negated class
  // excludes more characters, so a no-break space matches the user's pattern but not the built-in
  // one.
  struct Case {
    std::string_view pattern;
    bool space;          // "04 223" matches (every kind of pattern)
    bool other_builtin;  // "04<blank>223" matches the built-in pattern
    bool other_user;     // ... and the same pattern typed by a user
  };
  const Case cases[] = {
      {R"(\b04 223\b)", true, true, false},      // a space alone
      {R"(\b04[ .-]223\b)", true, true, false},  // a class holding a space
      {R"(\b04[- ]223\b)", true, true, false},   // the space after a leading hyphen
      {R"(\b04\ 223\b)", true, true, false},     // an escaped space
      {R"(\b04[^ ]223\b)", false, false, true},  // a negated class leaves them all out
      {R"(04[\t- ]223)", true, false, false},     // the space ends a range: as written
      {R"(04[ -~]223)", true, false, false},      // the space starts a range: as written
  };
  for (const Case& c : cases) {
    const Regex& builtin = Regex::builtin(c.pattern, "valid blank test regex");
    auto user = Regex::compile_user(c.pattern);
    auto trusted = Regex::compile(c.pattern);
    ASSERT_TRUE(user && trusted) << c.pattern;
    EXPECT_EQ(*builtin.is_match(Subject("04 223")), c.space) << c.pattern;
    EXPECT_EQ(*user->is_match(Subject("04 223")), c.space) << c.pattern;
    for (const std::string& blank : other_blanks) {
      const std::string text = "04" + blank + "223";
      EXPECT_EQ(*builtin.is_match(Subject(text)), c.other_builtin) << c.pattern << " / " << text;
      EXPECT_EQ(*user->is_match(Subject(text)), c.other_user) << c.pattern << " / " << text;
      EXPECT_EQ(*trusted->is_match(Subject(text)), c.other_user) << c.pattern << " / " << text;
    }
  }
  // Quoted text stays literal, and extended mode gives the space no meaning.
  EXPECT_FALSE(*Regex::builtin(R"(04\Q \E223)", "valid blank test regex").is_match(Subject("04\xC2\xA0" "223")));
  // Extended mode drops the space from the pattern, so "04223" matches. Had the space been widened
  // into a class of blanks, the pattern would demand a character there.
  EXPECT_TRUE(*Regex::builtin("(?x)04 223", "valid blank test regex").full_match(Subject("04223")));
}

}  // namespace
}  // namespace quorvel::text
