// Throughput of scrub_with_engine without a model, over the generated corpus:
// every document scrubbed on its own with its pack resolved once (as the
// application does), at 10 MB and at half that to show that the cost grows
// linearly; and one long document made of many letters, where name
// propagation searches every name over the whole text.
#include <quorvel/testsupport/corpus.hpp>

#include <quorvel/core/scrub.hpp>
#include <quorvel/packs/packs.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <map>

namespace {

using quorvel::testsupport::CorpusDocument;

const std::vector<CorpusDocument>& corpus() {
  static const auto docs = quorvel::testsupport::generate_corpus(10u << 20);
  return docs;
}

const quorvel::packs::MergedPackConfig& config_for(std::string_view pack) {
  static const auto configs = [] {
    const auto registry = quorvel::packs::PackRegistry::builtin();
    std::map<std::string, quorvel::packs::MergedPackConfig, std::less<>> m;
    m.emplace("medical", registry.resolve_merged("medical", "be-gp").value());
    m.emplace("school", registry.resolve_merged("school").value());
    m.emplace("legal", registry.resolve_merged("legal").value());
    return m;
  }();
  return configs.find(pack)->second;
}

quorvel::core::ScrubOptions options_for(std::string_view pack) {
  quorvel::core::ScrubOptions o;
  o.pack = config_for(pack);
  o.reference_date = {2026, 3, 14};
  return o;
}

// Megabytes of text a second, `bytes` a run.
void count_rate(benchmark::State& state, std::size_t bytes) {
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

// One scrub of `text` a run, as the medical pack scrubs it.
void scrub_medical_text(benchmark::State& state, const std::string& text) {
  const auto options = options_for("medical");
  for (auto _ : state) {
    auto r = quorvel::core::scrub_with_engine(text, options, nullptr);
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
  count_rate(state, text.size());
}

// The first `percent` of the corpus, with the options of each pack.
struct CorpusShare {
  std::size_t count = 0;
  std::size_t bytes = 0;
  std::map<std::string_view, quorvel::core::ScrubOptions> options;

  explicit CorpusShare(std::int64_t percent) {
    const auto& docs = corpus();
    count = docs.size() * static_cast<std::size_t>(percent) / 100;
    for (std::size_t i = 0; i < count; ++i) bytes += docs[i].text.size();
    for (std::string_view p : {"medical", "school", "legal"}) options.emplace(p, options_for(p));
  }
};

// `body(text, options)` for every document of the share of the corpus in
// the benchmark's argument (percent), with its pack's options, once a run.
// Returns the share's size in bytes.
template <typename Body>
std::size_t over_corpus_share(benchmark::State& state, Body&& body) {
  const auto& docs = corpus();
  const CorpusShare share(state.range(0));
  for (auto _ : state) {
    for (std::size_t i = 0; i < share.count; ++i) body(docs[i].text, share.options.at(docs[i].pack));
  }
  return share.bytes;
}

// Arg: the share of the corpus in percent.
void BM_ScrubDocuments(benchmark::State& state) {
  const std::size_t bytes =
      over_corpus_share(state, [&](const std::string& text, const quorvel::core::ScrubOptions& options) {
        auto r = quorvel::core::scrub_with_engine(text, options, nullptr);
        if (!r) state.SkipWithError(r.error().message().c_str());
        benchmark::DoNotOptimize(r);
      });
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  count_rate(state, bytes);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ScrubDocuments)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The rule-based pass alone over the same documents: the share of the
// whole scrub that the detectors take.
void BM_RulePassOfDocuments(benchmark::State& state) {
  const std::size_t bytes =
      over_corpus_share(state, [](const std::string& text, const quorvel::core::ScrubOptions& options) {
        auto r = quorvel::core::pass1::run_pass1(text, options);
        benchmark::DoNotOptimize(r);
      });
  count_rate(state, bytes);
}
BENCHMARK(BM_RulePassOfDocuments)->Arg(50)->Unit(benchmark::kMillisecond);

// Arg: kilobytes of letters joined into one text.
void BM_ScrubOneLongDocument(benchmark::State& state) {
  std::string text;
  for (const auto& d : corpus()) {
    if (text.size() >= static_cast<std::size_t>(state.range(0)) * 1024) break;
    if (d.pack == "medical") text += d.text + "\f";
  }
  scrub_medical_text(state, text);
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ScrubOneLongDocument)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// Arg: kilobytes of a list of distinct people, one per line, each behind a
// title ("Madame Xxx Yyy", "Dr Xxx Yyy"): every name is a form that name
// propagation searches for, and all of them share their first word.
std::string distinct_names(std::size_t bytes) {
  const std::array<std::string_view, 4> titles = {"Madame", "Dr", "Monsieur", "Mevrouw"};
  auto word = [](std::size_t n) {
    std::string w(1, static_cast<char>('A' + n % 26));
    for (n /= 26; w.size() < 5; n /= 26) w += static_cast<char>('a' + n % 26);
    return w;
  };
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += std::string(titles[i % titles.size()]) + " " + word(i * 7919 + 11) + " " + word(i) + "\n";
  }
  return text;
}

void BM_ScrubDistinctNames(benchmark::State& state) {
  scrub_medical_text(state, distinct_names(static_cast<std::size_t>(state.range(0)) * 1024));
}
BENCHMARK(BM_ScrubDistinctNames)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with names beyond Latin-1 ("Patient : \u0141xxxx W\u0105yyyy" lines),
// which name propagation compares by case folding.
void BM_ScrubDistinctNamesBeyondLatin1(benchmark::State& state) {
  auto word = [](std::size_t n, std::string_view first) {
    std::string w(first);
    for (; w.size() < 6; n /= 26) w += static_cast<char>('a' + n % 26);
    return w;
  };
  std::string text;
  for (std::size_t i = 0; text.size() < static_cast<std::size_t>(state.range(0)) * 1024; ++i) {
    text += "Patient : " + word(i * 7919 + 11, "\u0141") + " " + word(i, "W\u0105") + "\n";
  }
  scrub_medical_text(state, text);
}
BENCHMARK(BM_ScrubDistinctNamesBeyondLatin1)
    ->Arg(64)
    ->Arg(128)
    ->Arg(1024)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
