// Restoring a 1 MB AI answer that holds 10,000 placeholders (one in fifty
// of them unknown to the session), against a vault of 10,000 entries.
// Printed as "MB=<megabytes of answer per second>/s".
#include <quorvel/core/scrub.hpp>
#include <quorvel/vault/session_vault.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using quorvel::core::DetectedSpan;
using quorvel::core::EntityKind;

constexpr int kPlaceholders = 10'000;
constexpr std::size_t kAnswerBytes = 1 << 20;

// A document of kPlaceholders distinct names, each one span.
quorvel::core::ScrubResult session_document() {
  quorvel::core::ScrubResult r;
  for (int i = 0; i < kPlaceholders; ++i) {
    // Offsets count bytes and the end is exclusive, so end_byte is taken before the sentence's
    // tail is appended. The first name, "Zoë Patiënt0", is 14 bytes long and spans 0 to 14; after
    // the 21-byte tail the next starts at 35.
    const std::size_t start = r.original_text.size();
    r.original_text += "Zoë Patiënt" + std::to_string(i);
    DetectedSpan s;
    s.start_byte = start;
    s.end_byte = r.original_text.size();
    s.kind = EntityKind::PatientName;
    r.spans.push_back(s);
    r.original_text += " was seen on Monday. ";
  }
  return r;
}

std::string answer_text() {
  const std::string filler = "The letter says that the patient — née à Liège — is doing well; ";
  std::string answer;
  answer.reserve(kAnswerBytes + 256);
  int i = 0;
  // Rounds down to 104, so the placeholders end near byte 1,040,000 and dots fill the rest.
  const std::size_t per_placeholder = kAnswerBytes / kPlaceholders;
  while (i < kPlaceholders) {
    // Filler stops 16 bytes before the target, room enough for the longest placeholder,
    // "[PATIENT_9999]" with 14. For i = 0 that is 88 bytes of filler, then "[PATIENT_1]".
    const std::size_t target = static_cast<std::size_t>(i + 1) * per_placeholder;
    while (answer.size() + 16 < target) answer.append(filler, 0, std::min(filler.size(), target - 16 - answer.size()));
    // The unnumbered form replaces numbers 50, 100 and so on, 200 in all.
    answer += i % 50 == 49 ? "[PATIENT]" : "[PATIENT_" + std::to_string(i + 1) + "]";
    ++i;
  }
  while (answer.size() < kAnswerBytes) answer.push_back('.');
  return answer;
}

void BM_RestoreAnswer(benchmark::State& state) {
  quorvel::vault::SessionVault vault;
  // Filled once before timing; the loop measures rehydrate alone.
  vault.ingest_ai_safe(session_document(), false, std::nullopt, nullptr);
  const std::string answer = answer_text();
  std::size_t restored = 0;
  for (auto _ : state) {
    quorvel::vault::RehydrateResult r = vault.rehydrate(answer);
    restored = r.restorations.size();
    benchmark::DoNotOptimize(r.restored_text.data());
  }
  state.counters["placeholders"] = static_cast<double>(restored);
  const double megabytes = static_cast<double>(answer.size()) / 1e6;
  // kIsRate divides the total by the elapsed time, giving megabytes of 1e6 bytes per second.
  state.counters["MB"] = benchmark::Counter(megabytes * static_cast<double>(state.iterations()),
                                            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RestoreAnswer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
