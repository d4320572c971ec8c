// A deterministic corpus of made-up documents for the scrub benchmark and the
// corpus tests: clinical letters in French, Dutch and English (names with
// particles, national register numbers and IBANs with valid check digits,
// phones, e-mails, street addresses, birth and visit dates, lab values),
// school reports and legal letters. Every name, number and address is
// invented; the same seed always gives the same bytes.
//
//   for (const auto& doc : quorvel::testsupport::generate_corpus(10 << 20)) scrub(doc.pack, doc.text);
//
// Part of quorvel_testsupport, which tests and benchmarks link; never the product.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testsupport {

// splitmix64: fixed output on every platform (unlike std distributions).
class CorpusRandom {
 public:
  explicit CorpusRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
  template <class T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

struct CorpusDocument {
  std::string_view pack;  // the built-in pack that suits it: medical, school or legal
  std::string text;
};

// Documents until their total size reaches `target_bytes`: six clinical
// letters for every school report and every legal letter.
std::vector<CorpusDocument> generate_corpus(std::size_t target_bytes, std::uint64_t seed = 20260314);

}  // namespace quorvel::testsupport
