/*
 * Checks how spans become terms, kept texts and placeholders, then how found identifiers are
 * excused, first through is_deliberate and then through a detector running the real rule-based
 * scrub. The span tests use byte offsets into short sources, so an edit to a source string shifts
 * the expected results. The last test calls one detector from several threads.
 */
#include "quorvel/share_safe/identifier_check.hpp"
#include "quorvel/share_safe/session_texts.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvel::share_safe {
namespace {

core::DetectedSpan span(std::uint64_t start, std::uint64_t end, bool active = true, std::string replacement = {}) {
  core::DetectedSpan s;
  s.start_byte = start;
  s.end_byte = end;
  s.active = active;
  s.replacement = std::move(replacement);
  return s;
}

TEST(SessionTexts, OneRuleForTermsKeptTextsAndPlaceholders) {
  const std::string source = "JD met Ann en X, Ann Peeters, Ann ";
  // Offsets count bytes of source, which is 34 long. 29 to 34 is " Ann " with a blank on each
  // side, and 30 to 99 starts inside the text but ends past it.
  const std::vector<core::DetectedSpan> spans = {
      span(0, 2, true, "[PERSON_1]"),  // two characters: kept as a term
      span(7, 10),
      span(14, 15),                    // one character: no term
      span(17, 28, true, "[PERSON_2]"),
      span(29, 34, false),             // switched off: kept, trimmed
      span(30, 33),
      span(30, 99),                    // beyond the text
      span(9, 3),                      // reversed
  };
  const SessionTexts texts = session_texts(source, spans);
  // The terms are gathered as JD, Ann, Ann Peeters, Ann. Sorting by length brings the two Ann
  // together, and the second is dropped.
  EXPECT_EQ(texts.terms, (std::vector<std::string>{"Ann Peeters", "Ann", "JD"}));
  // The same word can be both a term and a kept text, since each span is judged by itself.
  EXPECT_EQ(texts.kept, (std::vector<std::string>{"Ann"}));
  EXPECT_EQ(texts.placeholders, (std::vector<std::string>{"[PERSON_1]", "[PERSON_2]"}));
}

TEST(SessionTexts, OnlyNeighbouringDuplicatesAreDropped) {
  const std::string source = "Anne Bert Anne  Anne";
  // The last span covers two blanks and "Anne". Trimmed, it has the same length as the others, so
  // the stable sort keeps the order Anne, Bert, Anne, Anne and only the final one has an equal
  // neighbour.
  const SessionTexts texts = session_texts(source, std::vector{span(0, 4), span(5, 9), span(10, 14), span(14, 20)});
  EXPECT_EQ(texts.terms, (std::vector<std::string>{"Anne", "Bert", "Anne"}));
}

TEST(IsDeliberate, KeptTextsAndPlaceholdersByTheirLettersAndDigits) {
  const std::vector<std::string> kept = {"85.07.30-033.28", "Jan Peeters"};
  const std::vector<std::string> placeholders = {"[PATIENT_1]", "[PATIENT_10]", "[NISS_1]"};
  struct Case {
    std::string found;
    bool deliberate;
  };
  // A kept text must contain the found one, not the reverse: "peeters" lies within "janpeeters",
  // but "janpeetersmaes" does not. "[PATIENT_10]x" leaves "x" once the placeholder is out, and no
  // kept text contains that.
  const Case cases[] = {
      {"85 07 30 033 28", true},   // a kept number as recognition reads it
      {"Peeters", true},           // part of a kept name
      {"[PATIENT_1]", true},       // the clean text's own placeholder
      {"[PATIENT_10] [NISS_1]", true},
      {"PATIENT_1)", true},
      {"|||", true},               // nothing readable
      {"[PATIENT_10]x", false},
      {"85.07.30-033.29", false},  // another number
      {"Jan Peeters-Maes", false},
      {"Marie Dubois", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_deliberate(c.found, kept, placeholders), c.deliberate) << c.found;
}

// The rule-based scrub of the session's pack (here the default medical
// pack with its be-gp preset) over a text of the output.
TEST(IdentifierDetector, DirectIdentifiersByKindNameExceptWhatWasKept) {
  SessionTexts texts;
  texts.kept = {"jan.peeters@example.be"};
  texts.placeholders = {"[PATIENT_1]"};
  const auto detect = identifier_detector(core::ScrubOptions{}, texts);
  struct Case {
    std::string text;
    std::vector<std::string> kinds;
  };
  // The number is valid because 850730033 leaves 69 when divided by 97, and 97 - 69 = 28. Ending
  // in 29 it fails that check, so the scrub does not take it for a national number. Kinds are
  // expected in the order of the scrub's spans.
  const Case cases[] = {
      {"NISS : 85.07.30-033.28\nIBAN BE71 0961 2345 6769\n", {"NISS", "IBAN"}},
      {"Ref. 85.07.30-033.29\n", {}},  // wrong check digits: not an identifier
      {"Mail jan.peeters@example.be today", {}},
      {"Mail marie.dubois@example.be today", {"EMAIL"}},
      {"Patient : [PATIENT_1]\n", {}},
      {"Consultation for chest pain, follow-up in two weeks.", {}},
  };
  for (const Case& c : cases) {
    auto kinds = detect(c.text);
    ASSERT_TRUE(kinds.has_value()) << kinds.error();
    EXPECT_EQ(*kinds, c.kinds) << c.text;
  }
}

TEST(IdentifierDetector, CallableFromSeveralThreadsAtOnce) {
  // The SessionTexts temporary is gone after this statement, so the detector has to work from its
  // own copies.
  const auto detect = identifier_detector(core::ScrubOptions{}, SessionTexts{});
  std::atomic<int> right{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Captures detect and right by reference, so the threads must be joined before either goes out
    // of scope.
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        auto kinds = detect("NISS : 85.07.30-033.28\n");
        if (kinds && *kinds == std::vector<std::string>{"NISS"}) ++right;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // Four threads with 20 calls each make 80; an error or a wrong list in any call leaves the count
  // lower.
  EXPECT_EQ(right.load(), 80);
}

}  // namespace
}  // namespace quorvel::share_safe
