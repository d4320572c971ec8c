// Word processors put no-break spaces (U+00A0, U+202F) and figure spaces
// (U+2007) inside numbers and between names on their own. A Belgian letter
// with every blank swapped for one of them must give the rule pass the same
// spans as with plain spaces, byte offsets aside.

#include <quorvel/core/pass1.hpp>

#include "pass1_test_support.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace quorvel::core::pass1 {
namespace {

using testing::ok;

const std::string kBelgianLetter =
    "Centre Hospitalier Universitaire Saint-Luc\n"
    "Service de cardiologie\n"
    "\n"
    "Bruxelles, le 14 mars 2026\n"
    "\n"
    "Concerne : Madame Marie Dubois\n"
    "N\xC3\xA9(e) le : 12/03/1950\n"
    "NISS : 50.03.12-123.45\n"
    "Adresse : Rue de la Loi 16, 1000 Bruxelles\n"
    "T\xC3\xA9l. : 0475 12 34 56 ou 04 223 58 61 ou +32 2 123 45 67\n"
    "E-mail : marie.dubois@example.be\n"
    "IBAN : BE71 0961 2345 6769\n"
    "Carte 4111 1111 1111 1111, TVA BE 0123.456.789, HRB 12345 B\n"
    "\n"
    "Cher Confr\xC3\xA8re,\n"
    "\n"
    "J'ai revu en consultation le 10/03/2026 Madame Dubois, que vous m'avez adress\xC3\xA9" "e\n"
    "pour une douleur thoracique. Son fils, Pierre Dubois, l'accompagnait.\n"
    "\n"
    "Dr Jean Lambert\n"
    "Cardiologue\n"
    "INAMI : 1-23456-78-901\n";

// The text with every space replaced by `blank`, and for every byte offset
// of the original text the offset it moved to.
struct Reblanked {
  std::string text;
  std::vector<std::size_t> moved_to;
};

Reblanked reblank(std::string_view original, std::string_view blank) {
  Reblanked out;
  for (char c : original) {
    out.moved_to.push_back(out.text.size());
    if (c == ' ') {
      out.text += blank;
    } else {
      out.text += c;
    }
  }
  out.moved_to.push_back(out.text.size());
  return out;
}

using Span = std::tuple<std::string, std::size_t, std::size_t, bool, std::string>;

std::vector<Span> spans(const std::vector<RawCandidate>& found) {
  std::vector<Span> out;
  for (const RawCandidate& c : found) {
    out.emplace_back(std::string(entity_kind_name(c.kind)), c.start, c.end, c.pinned, c.replacement.value_or(""));
  }
  return out;
}

ScrubOptions begp_options() {
  return ScrubOptions{.pack = default_medical_begp_pack(), .reference_date = {2026, 3, 14}};
}

TEST(RulePassBlanks, OtherBlanksGiveTheSameSpansAsSpaces) {
  const ScrubOptions options = begp_options();
  std::vector<Span> expected = spans(ok(run_pass1(kBelgianLetter, options)));
  ASSERT_FALSE(expected.empty());
  for (std::string_view blank : {"\xC2\xA0", "\xE2\x80\x87", "\xE2\x80\xAF"}) {
    const Reblanked variant = reblank(kBelgianLetter, blank);
    std::vector<Span> moved = expected;
    for (Span& s : moved) {
      std::get<1>(s) = variant.moved_to[std::get<1>(s)];
      std::get<2>(s) = variant.moved_to[std::get<2>(s)];
    }
    EXPECT_EQ(spans(ok(run_pass1(variant.text, options))), moved) << "blank U+" << std::hex
                                                                   << static_cast<int>(blank.back());
  }
}

// The same numbers and names as in the issue that found the fault, each
// alone, so that a failure names the one that is missed.
TEST(RulePassBlanks, NumbersAndNamesWithANoBreakSpaceAreFoundWhole) {
  const ScrubOptions options = begp_options();
  const std::string nbsp = "\xC2\xA0";
  const std::string narrow = "\xE2\x80\xAF";
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"T\xC3\xA9l. 0475" + nbsp + "12" + nbsp + "34" + nbsp + "56.", "0475" + nbsp + "12" + nbsp + "34" + nbsp + "56"},
      {"IBAN BE71" + narrow + "0961" + narrow + "2345" + narrow + "6769.",
       "BE71" + narrow + "0961" + narrow + "2345" + narrow + "6769"},
      {"Madame Marie" + nbsp + "Dubois est venue.", "Madame Marie" + nbsp + "Dubois"},
  };
  for (const Case& c : cases) {
    const auto found = testing::covered(c.text, ok(run_pass1(c.text, options)));
    EXPECT_NE(std::find(found.begin(), found.end(), c.expected), found.end()) << c.text;
  }
}

}  // namespace
}  // namespace quorvel::core::pass1
