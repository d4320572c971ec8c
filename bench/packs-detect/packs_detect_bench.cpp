// Throughput of domain detection over a long mixed French / Dutch / English
// document. The text is generated deterministically, mostly everyday words
// with accents and a few words of the lexicons, so the detector scans the
// whole text for most terms (a term that never counts is searched to the
// end) and has real folding work to do.
#include <quorvel/packs/detect.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::string_view, 48> kWords = {
    // French
    "le", "patient", "présente", "une", "évolution", "favorable", "après", "réunion", "élève", "année",
    "hôpital", "médecin", "traitement", "à", "domicile", "être", "très", "déjà",
    // Dutch
    "de", "leerling", "heeft", "een", "goede", "overeenkomst", "met", "het", "ziekenhuis", "geëvalueerd",
    "rekening", "voor", "België", "financiën",
    // English
    "the", "report", "shows", "stable", "results", "release", "leased", "account", "with", "balance",
    "lease", "notes", "Ærø", "Łódź",
};

std::string make_document(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 32);
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::size_t words_on_line = 0;
  while (text.size() < bytes) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    text += kWords[(state >> 33) % kWords.size()];
    if (++words_on_line == 12) {
      text += ".\n";
      words_on_line = 0;
    } else {
      text += ' ';
    }
  }
  text.resize(bytes);
  return text;
}

void BM_DetectDomainPack(benchmark::State& state) {
  const std::string text = make_document(static_cast<std::size_t>(state.range(0)));
  const std::vector<std::string> visible = {"general", "medical", "legal", "finance", "school"};
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvel::packs::detect_domain_pack(text, visible));
  }
  const double megabytes = static_cast<double>(text.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  // Printed as "MB=<megabytes per second>/s".
  state.counters["MB"] = benchmark::Counter(megabytes * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DetectDomainPack)->Arg(2 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
