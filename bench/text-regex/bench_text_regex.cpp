// Throughput of the pattern dialect on clinical-style text in French, Dutch
// and English. Each pattern runs over 2 MB and 4 MB of the same generated
// text, so a cost that grows faster than the text shows as falling MB/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "quorvel/text/regex.hpp"
#include "quorvel/text/unicode.hpp"

namespace {

using quorvel::text::Regex;
using quorvel::text::Subject;

// A small deterministic generator (no std::rand: the text must be the same
// on every machine).
class Lcg {
 public:
  // One step of a linear congruential generator modulo 2^64. The low bits of such a state repeat
  // after a short cycle (the lowest merely alternates), so only the top 31 bits are returned.
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  template <std::size_t N>
  std::string_view pick(const std::string_view (&items)[N]) {
    return items[next() % N];
  }

 private:
  // The fixed seed gives each new Lcg the same sequence, so the 2 MB text is the beginning of the
  // 4 MB one, apart from bytes trimmed at its end.
  std::uint64_t state_ = 0x5eed;
};

const std::string_view kSentences[] = {
    "Le patient se présente ce jour pour un contrôle de sa tension artérielle. ",
    "Pas de fièvre, auscultation pulmonaire normale, abdomen souple et indolore. ",
    "De patiënt meldt zich vandaag met klachten van hoofdpijn en vermoeidheid. ",
    "Bloeddruk 135/85 mmHg, pols regelmatig, geen oedeem aan de onderste ledematen. ",
    "The patient reports intermittent chest pain radiating to the left arm. ",
    "Blood glucose 7.2 mmol/L; HbA1c 6.8 % at the last visit. ",
    "Traitement: metformine 850 mg deux fois par jour, à poursuivre. ",
    "Controle over drie maanden bij de huisarts, labo nuchter af te nemen. ",
    "Allergies: aucune connue. Antécédents: appendicectomie en 1998. ",
    "Follow-up in six weeks with repeat ECG and lipid panel. ",
};
const std::string_view kNames[] = {"Jan Peeters", "Marie Dubois", "Émilie Lefèvre", "Pieter Janssens",
                                   "John Smith", "Sofie Van den Bossche", "Luc Wauters", "Ænne Sørensen"};
const std::string_view kDates[] = {"12/03/2021", "1.7.1984", "30-11-2019", "2023-05-14", "05/06/77"};
const std::string_view kMails[] = {"jan.peeters@example.be", "m.dubois@hopital.example.org", "info@praktijk.example.nl"};
const std::string_view kPhones[] = {"+32 470 12 34 56", "0470/12.34.56", "02 555 12 34", "+32 2 555 12 34"};

std::string clinical_text(std::size_t bytes) {
  Lcg rng;
  std::string text;
  text.reserve(bytes + 256);
  while (text.size() < bytes) {
    switch (rng.next() % 8) {
      case 0: text += "Patient: "; text += rng.pick(kNames); text += "\n"; break;
      case 1: text += "Date de naissance: "; text += rng.pick(kDates); text += ". "; break;
      case 2: text += "Contact: "; text += rng.pick(kMails); text += ", tel. "; text += rng.pick(kPhones); text += ". "; break;
      default: text += rng.pick(kSentences); break;
    }
    if (rng.next() % 12 == 0) text += "\n";
  }
  text.resize(bytes);
  // Do not leave a cut multi-byte character at the end.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  // With the continuation bytes gone, a last byte of 0xC0 or more is a lead byte without its tail.
  // A whole character at the cut goes too: of "é" (C3 A9) the loop takes A9 and this line C3, so
  // the text can end two bytes short of the size asked.
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  return text;
}

// Both texts are built at the first call, whichever size is asked, and the callers make that call
// before their timed loop. Any size other than 2 << 20 gets the 4 MB text.
const std::string& text_of(std::size_t bytes) {
  static const std::string two = clinical_text(2 << 20);
  static const std::string four = clinical_text(4 << 20);
  return bytes == (2u << 20) ? two : four;
}

void run(benchmark::State& state, std::string_view pattern) {
  const Regex& re = Regex::builtin(pattern, "valid benchmark regex");
  // Without the JIT the figure would describe a different matcher, so the benchmark reports an
  // error instead of a speed.
  if (!re.jit_active()) {
    state.SkipWithError("JIT is not active");
    return;
  }
  const std::string& text = text_of(static_cast<std::size_t>(state.range(0)));
  std::size_t found = 0;
  for (auto _ : state) {
    // Built anew in each iteration, so its cost is part of the pattern's figure;
    // BM_ValidateSubject times the subject without a search.
    Subject subject(text);
    auto all = re.find_all(subject);
    if (!all) {
      state.SkipWithError(all.error().message().c_str());
      return;
    }
    found = all->size();
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["matches"] = static_cast<double>(found);
}

// The closing \b is what picks the year's length: on "12/03/2021" \d{2} first takes "20", the
// boundary fails before "21", and \d{4} then takes "2021". "2023-05-14" fails the first branch,
// which wants a separator after at most two digits, and matches the second.
void BM_Date(benchmark::State& state) { run(state, R"(\b(\d{1,2})[/.\-](\d{1,2})[/.\-](\d{2}|\d{4})\b|\b\d{4}-\d{2}-\d{2}\b)"); }
void BM_Email(benchmark::State& state) { run(state, R"((?i)\b[a-z0-9._%+\-]+@[a-z0-9.\-]+\.[a-z]{2,}\b)"); }
void BM_Name(benchmark::State& state) { run(state, R"(\b[A-ZÀ-Ÿ][a-zà-ÿ]+\b)"); }
// The +32 branch has no \b before it, as there is no word boundary between a space and "+". "+32
// 470 12 34 56" reads as "+32 ", "470" and three groups; "02 555 12 34" as "0", "2" and three
// groups.
void BM_Phone(benchmark::State& state) { run(state, R"((?:\+32[ \t]?|\b0)[1-9]\d{0,2}(?:[ \t./\-]?\d{2,3}){2,3}\b)"); }
void BM_ValidateSubject(benchmark::State& state) {
  const std::string& text = text_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Subject subject(text);
    benchmark::DoNotOptimize(subject.valid_runs().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// The folding rule: character by character, and the whole-text reference it
// must equal.
template <std::string (*Fold)(std::string_view)>
void fold(benchmark::State& state) {
  // The function is a template argument, so both folds run in the same loop and their figures can
  // be compared directly; building the returned string is timed in both.
  const std::string& text = text_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string folded = Fold(text);
    benchmark::DoNotOptimize(folded.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
void BM_FoldAscii(benchmark::State& state) { fold<quorvel::text::fold_ascii>(state); }
void BM_FoldAsciiWholeText(benchmark::State& state) { fold<quorvel::text::detail::fold_ascii_whole_text>(state); }

// The tail of a registration, pasted after BENCHMARK(...). The sizes must be the two that text_of
// tells apart.
#define QUORVEL_SIZES ->Arg(2 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Date) QUORVEL_SIZES;
BENCHMARK(BM_Email) QUORVEL_SIZES;
BENCHMARK(BM_Name) QUORVEL_SIZES;
BENCHMARK(BM_Phone) QUORVEL_SIZES;
BENCHMARK(BM_ValidateSubject) QUORVEL_SIZES;
BENCHMARK(BM_FoldAscii) QUORVEL_SIZES;
BENCHMARK(BM_FoldAsciiWholeText) QUORVEL_SIZES;

}  // namespace

BENCHMARK_MAIN();
