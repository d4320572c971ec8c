// Rule-based pass throughput on generated clinical-style text (French, Dutch
// and English letters with national numbers, provider numbers, IBANs, phone
// numbers and dates). Runs at 2 MB and 4 MB: equal MB/s shows linear cost.
//
//   build/bin/bench_pass1
#include <quorvel/core/pass1.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace {

using quorvel::core::ScrubOptions;

// Pads to two digits: 7 gives "07" and 42 gives "42". Nothing is cut off, so callers must pass
// values below 100.
std::string two(unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// A national register number with a valid check (pre-2000 form).
std::string niss(std::mt19937& rng) {
  // Days stop at 28 so that any month gives a real date. The draws are separate declarators and so
  // happen in the order written.
  const unsigned yy = rng() % 100, mm = 1 + rng() % 12, dd = 1 + rng() % 28, serial = 1 + rng() % 998;
  // Puts the parts side by side as the nine digits yymmddsss: 50, 3, 12 and 123 give 500312123.
  // That leaves 91 modulo 97, so the check is 6 and is written "06". A remainder of 0 gives 97, so
  // the check lies between 1 and 97.
  const std::uint64_t n = yy * 10'000'000ull + mm * 100'000ull + dd * 1000ull + serial;
  const unsigned check = 97 - static_cast<unsigned>(n % 97);
  // Adding 1000 and dropping the first digit keeps the leading zeros: 7 becomes "1007", then
  // "007".
  std::string s = std::to_string(1000 + serial).substr(1);
  return two(yy) + "." + two(mm) + "." + two(dd) + "-" + s + "." + two(check);
}

std::string riziv(std::mt19937& rng) {
  const unsigned first = 1 + rng() % 9, rest = rng() % 100000;
  // The check covers the first six digits. With 1 and 23, n is 100023, the remainder modulo 97 is
  // 16 and the check is 81, so the number starts "1-00023-81-". The last group is a random number
  // from 100 to 999 that the check does not cover.
  const unsigned n = first * 100000 + rest;
  std::string r = std::to_string(100000 + rest).substr(1);
  return std::to_string(first) + "-" + r + "-" + two(97 - n % 97) + "-" + std::to_string(100 + rng() % 900);
}

std::string date(std::mt19937& rng) {
  return two(1 + rng() % 28) + "/" + two(1 + rng() % 12) + "/" + std::to_string(1940 + rng() % 85);
}

std::string generate(std::size_t size) {
  // The seed is fixed, so one build produces the same letters every time, and the 4 MB text begins
  // with the whole of the 2 MB text. The two sizes therefore differ in length and not in kind of
  // content.
  std::mt19937 rng(20240502);
  static constexpr std::array<const char*, 6> names = {"Janssens", "Peeters", "Maes", "Dubois", "Lambert", "Claes"};
  static constexpr std::array<const char*, 4> prose = {
      "Le patient se plaint de douleurs thoraciques depuis trois jours. ECG sans particularité, CRP 12 mg/L. ",
      "Patiënt meldt toenemende kortademigheid bij inspanning; voorgeschiedenis van hypertensie en diabetes. ",
      "The patient was seen for follow-up of atrial fibrillation; apixaban continued, renal function stable. ",
      "Examen clinique: TA 135/85 mmHg, pouls 72 bpm, SpO2 97 %. Pas d'oedème des membres inférieurs. ",
  };
  std::string text;
  // The loop tests the size only between letters, so the last letter can run past `size`. A letter
  // takes well under 1024 bytes, so the reserve covers it without another allocation.
  text.reserve(size + 1024);
  while (text.size() < size) {
    const char* name = names[rng() % names.size()];
    text += "Concerne: M. ";
    text += name;
    text += ", né le " + date(rng) + ", NISS " + niss(rng) + "\n";
    text += "Dr. Lambert, RIZIV " + riziv(rng) + ", tel 0475 " + two(rng() % 100) + " " + two(rng() % 100) + " " +
            two(rng() % 100) + ", mail secretariaat@azsint-jan.be\n";
    text += "Consultation du " + date(rng) + ". ";
    for (int i = 0; i < 4; ++i) text += prose[rng() % prose.size()];
    text += "Rekening BE53 1234 5678 9012. Controle op 12 maart 2025.\n\n";
  }
  return text;
}

void BM_RunPass1(benchmark::State& state) {
  // The argument counts units of 2^20 bytes, so 2 asks for 2097152 bytes. Text and options are
  // built before the loop and stay out of the timing.
  const std::string text = generate(static_cast<std::size_t>(state.range(0)) << 20);
  const ScrubOptions options{.pack = quorvel::core::pass1::default_medical_begp_pack(),
                             .reference_date = {2024, 5, 2}};
  std::size_t candidates = 0;
  for (auto _ : state) {
    auto found = quorvel::core::pass1::run_pass1(text, options);
    if (!found) {
      // After an error the loop must be left at once, hence the return; no counters are set for
      // the skipped run.
      state.SkipWithError(found.error().message().c_str());
      return;
    }
    candidates = found->size();
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  // This kind of counter takes the amount for one iteration; the library multiplies by the
  // iterations and divides by the time. 2.1 MB at 100 ms an iteration shows as 21 MB/s.
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(text.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["candidates"] = static_cast<double>(candidates);
}

BENCHMARK(BM_RunPass1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// One huge line of a short unit repeated, built to make a backtracking search
// slow; the MB/s figure must stay flat as the line grows.
void BM_RunPass1HugeLine(benchmark::State& state, const char* head, const char* unit) {
  // The head appears once and the unit fills the rest, with no line break. "ddn" followed by 16381
  // blanks makes 16384 bytes: a label with no date after it.
  std::string text = head;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += unit;
  const ScrubOptions options{.pack = quorvel::core::pass1::default_medical_begp_pack(),
                             .reference_date = {2024, 5, 2}};
  for (auto _ : state) {
    auto found = quorvel::core::pass1::run_pass1(text, options);
    if (!found) {
      state.SkipWithError(found.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(text.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The second size is eight times the first. If the cost grew with the square of the length, the
// MB/s figure would fall to about an eighth.
BENCHMARK_CAPTURE(BM_RunPass1HugeLine, dotted_numbers, "", "1.")->Arg(1 << 14)->Arg(1 << 17)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunPass1HugeLine, blanks_after_birth_label, "ddn", " ")
    ->Arg(1 << 14)
    ->Arg(1 << 17)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
