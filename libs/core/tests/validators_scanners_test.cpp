// The linear scanners for e-mail addresses and API secrets must find exactly
// what their defining patterns find. Compared on hand-picked cases and on
// pseudo-random strings built from the pieces that matter to each pattern.

#include "pass1/validators_steps.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorvel::core::pass1 {
namespace {

using Ranges = std::vector<text::ByteRange>;

// A failed search is recorded and then read as no ranges, so the result is not dereferenced
// without a value. The fatal ASSERT macros cannot be used here because they need a function that
// returns void.
Ranges ranges(const MatchList& matches) {
  EXPECT_TRUE(matches.has_value());
  Ranges out;
  if (matches) {
    for (const text::Match& m : *matches) out.push_back(m.range());
  }
  return out;
}

// Both distributions include their upper bound, hence the size minus one; an empty piece list
// would make that subtraction wrap around. A count of zero is possible, so the empty text can be
// drawn as well.
std::string random_text(std::mt19937& rng, const std::vector<std::string>& pieces, std::size_t max_pieces) {
  std::uniform_int_distribution<std::size_t> count(0, max_pieces);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string out;
  for (std::size_t n = count(rng); n > 0; --n) out += pieces[pick(rng)];
  return out;
}

// The pattern is the reference and the scanner must return the same byte ranges in the same order.
// The seed is fixed, so a failure comes back on the next run with the same standard library, and
// the check stops at the first text that differs and prints it. Change the pattern and its scanner
// together.
void expect_same_as_pattern(const text::Regex& pattern, MatchList (*scanner)(const text::Subject&),
                            const std::vector<std::string>& fixed, const std::vector<std::string>& pieces) {
  std::mt19937 rng(20240502);
  std::vector<std::string> texts = fixed;
  for (int i = 0; i < 3000; ++i) texts.push_back(random_text(rng, pieces, 24));
  for (const std::string& t : texts) {
    const text::Subject subject(t);
    ASSERT_EQ(ranges(scanner(subject)), ranges(pattern.find_all(subject))) << "text: " << t;
  }
}

TEST(LinearScanners, EmailsMatchTheEmailPattern) {
  expect_same_as_pattern(*EMAIL_RE, find_emails,
                         {"jan.peeters@example.be", "a@b.co a@b.c x@y.com.", "é.x@y.com", "éx@y.com", "_x@y.com",
                          "-x@y.com", "x@y.com_", "x@y.com9", "x@y..com", "x@.com", "x@y.coé", "a@b@c.de",
                          "a.b@c.de@f.gh", "x@a.b.cd.e", "\xffx@y.com\xff", "+%-.@ab.cd", "a@xn--d1acufc.xn--p1ai",
                          "a@b.xn--", "a@b.XN--p-", "a@b.xn--a--b-.c", "a@b.xn--9\xC3\xA9"},
                         {"a", "Z", "0", ".", "-", "_", "%", "+", "@", " ", "\xC3\xA9", "\xff", "co", "x@y.be", "xn--",
                          "Xn-"});
}

// The ten-character digit piece lets random texts build long token parts. The fixed texts add the
// hard cases: hyphens beside a token or filling its last part, and one kind of secret running
// straight into another.
TEST(LinearScanners, ApiSecretsMatchTheApiSecretPattern) {
  const std::string key = std::string("AK") + "IA";
  const std::string tok = "ey" + std::string("J");
  expect_same_as_pattern(
      *API_PREFIX_RE, find_api_secrets,
      {tok + "abcdefghij." + tok + "abcdefghij.abcdefghij", "-" + tok + "-" + tok + "0123456789." + tok +
                                                                "0123456789.0123456789-",
       tok + "0123456789." + tok + "0123456789.----------", key + "ABCDEFGHIJKLMNOP" + tok + "x",
       "sk-" + tok + "0123456789." + tok + "0123456789.0123456789"},
      {tok, "a", "Z", "0", "-", "_", ".", "sk-", key, "xoxb-", "AIza", "ghp_", " ", "\xC3\xA9", "0123456789",
       "ABCDEFGH"});
}

}  // namespace
}  // namespace quorvel::core::pass1
