// Time of one engine run over a piece of 1,100 bytes (the default
// max_chunk_bytes), tokenising and decoding included, on the test model made
// at build time. Pass a model folder as the first argument to time another
// model: bench_neural [MODEL_DIR] [benchmark flags].
//
// bench_neural --default-model [DIR] [--runs N]: the default model (DIR, or
// the one installed in the user's data folder) on a realistic two-page
// letter: load time, ms per 1,100-byte chunk, pages per second of the whole
// scrub (rule pass + neural pass) and of the neural pass alone, peak memory.
#include <quorvel/app/model_manager.hpp>
#include <quorvel/core/pass2/gliner_onnx.hpp>
#include <quorvel/core/pass2/nym_onnx.hpp>
#include <quorvel/core/scrub.hpp>
#include <quorvel/packs/packs.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace quorvel::core;

// Read only by BM_TokenEngineChunk; main may replace it before the benchmarks run. The span and
// vocabulary benchmarks keep to the test models whatever folder is given.
std::string g_model_dir = std::string(QUORVEL_TEST_MODELS_DIR) + "/token";

// 1,100 bytes of letter-like text with a few names.
std::string piece_of_1100_bytes() {
  // The line is 64 bytes long, so 17 copies make 1,088 bytes and an eighteenth would pass 1,100;
  // the last 12 bytes are filled with x.
  const std::string line = "le patient vu par Dr Marie Martin, Bruxelles. Jean Dupont vu le\n";
  std::string text;
  while (text.size() + line.size() <= 1100) text += line;
  text.append(1100 - text.size(), 'x');
  return text;
}

void BM_TokenEngineChunk(benchmark::State& state) {
  // Loaded once, ahead of the loop, so the time per iteration is that of detect_chunk alone.
  auto engine = pass2::NymOnnxEngine::from_dir(g_model_dir, pass2::Pass2Config::default_config());
  if (!engine) {
    state.SkipWithError(engine.error().message().c_str());
    return;
  }
  const std::string piece = piece_of_1100_bytes();
  const CalendarDate today{2024, 5, 2};
  // Keeps the count of the last iteration for the candidates counter, which shows whether the
  // model found anything in the text.
  std::size_t found = 0;
  for (auto _ : state) {
    auto result = (*engine)->detect_chunk(piece, 0, today);
    if (!result) {
      state.SkipWithError(result.error().message().c_str());
      return;
    }
    found = result->size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["candidates"] = static_cast<double>(found);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(piece.size()) * state.iterations() / 1e6,
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokenEngineChunk)->Unit(benchmark::kMicrosecond);

// Goes through detect, the call for a whole text, where the token benchmark calls detect_chunk on
// a single piece.
void BM_SpanEngineText(benchmark::State& state) {
  auto engine = pass2::GlinerOnnxEngine::from_dir(std::string(QUORVEL_TEST_MODELS_DIR) + "/span",
                                                  pass2::Pass2Config::default_config());
  if (!engine) {
    state.SkipWithError(engine.error().message().c_str());
    return;
  }
  const std::string text = piece_of_1100_bytes();
  const CalendarDate today{2024, 5, 2};
  for (auto _ : state) {
    auto result = (*engine)->detect(text, today);
    if (!result) {
      state.SkipWithError(result.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(result->size());
  }
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(text.size()) * state.iterations() / 1e6,
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpanEngineText)->Unit(benchmark::kMicrosecond);

// A copy of the test model whose WordPiece vocabulary has `entries` more
// words, as the multilingual models carry (120k-250k).
std::filesystem::path model_with_large_vocabulary(std::size_t entries) {
  const std::filesystem::path from = std::string(QUORVEL_TEST_MODELS_DIR) + "/token";
  // The entry count is part of the name, so each vocabulary size has its own folder. Files left
  // there by an interrupted run are overwritten.
  const std::filesystem::path to =
      std::filesystem::temp_directory_path() / ("quorvel-bench-vocab-" + std::to_string(entries));
  std::filesystem::create_directories(to);
  for (const char* name : {"model.onnx", "config.json"}) {
    std::filesystem::copy_file(from / name, to / name, std::filesystem::copy_options::overwrite_existing);
  }
  std::ifstream in(from / "tokenizer.json", std::ios::binary);
  std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string anchor = "\"vocab\": {";
  std::string words;
  for (std::size_t i = 0; i < entries; ++i) {
    // Ids count up from 1000: entry 2 becomes "w2x": 1002. The block goes in right behind the
    // opening brace, so every entry carries its own comma, the last one separating it from the
    // words already there.
    words += "\"w" + std::to_string(i) + "x\": " + std::to_string(1000 + i) + ",";
  }
  json.insert(json.find(anchor) + anchor.size(), words);
  std::ofstream(to / "tokenizer.json", std::ios::binary) << json;
  return to;
}

// Loading the token engine (what quorvel-scrub --model does before the
// first text) with a vocabulary of Arg entries: must grow linearly.
void BM_TokenEngineLoadLargeVocabulary(benchmark::State& state) {
  // Writing the copy happens before the loop and removing it after, so neither is timed.
  const auto dir = model_with_large_vocabulary(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The engine lives for one iteration, so its destruction is part of the measured time.
    auto engine = pass2::NymOnnxEngine::from_dir(dir, pass2::Pass2Config::default_config());
    if (!engine) {
      state.SkipWithError(engine.error().message().c_str());
      // Leaves the loop but not the function, so that the temporary folder is still removed.
      break;
    }
    benchmark::DoNotOptimize(engine->get());
  }
  std::filesystem::remove_all(dir);
  state.counters["entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_TokenEngineLoadLargeVocabulary)
    ->Arg(30000)
    ->Arg(60000)
    ->Arg(120000)
    ->Arg(250000)
    ->Unit(benchmark::kMillisecond);

// The figure is the process's high-water mark and never falls. A value from before the model is
// loaded has to be read at that point; it cannot be recovered later.
double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Times run as often as asked and returns the middle value, or -1 at the first failure. runs must
// be at least 1, as the median is read from a list that may not be empty.
template <typename F>
double median_ms(int runs, F&& run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!run()) return -1.0;
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::ranges::sort(times);
  // For an even number of runs this is the upper of the two middle values: with 10 runs, index 5,
  // the sixth fastest.
  return times[times.size() / 2];
}

int default_model_mode(int argc, char** argv) {
  std::filesystem::path dir;
  int runs = 10;
  // Starts at 2 because main has already matched argv[1]. If several folders are given, the last
  // one counts.
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is not a number; the lower bound of 1 then still leaves
      // median_ms one sample.
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      dir = argv[i];
    }
  }
  if (dir.empty()) {
    auto installed = quorvel::app::model_manager::resolve_default_model_dir();
    if (!installed) {
      std::fprintf(stderr, "bench_neural: no default model installed (make model), and no folder given\n");
      return 1;
    }
    dir = *installed;
  }
  std::ifstream in(QUORVEL_BENCH_LETTER, std::ios::binary);
  const std::string letter((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const double rss_before = peak_rss_mb();

  // The load is timed once, not as a median, and the same engine then serves all the runs below.
  const auto load_start = std::chrono::steady_clock::now();
  auto engine = pass2::NymOnnxEngine::from_dir(dir, pass2::Pass2Config::default_config());
  if (!engine) {
    std::fprintf(stderr, "bench_neural: %s\n", engine.error().message().c_str());
    return 1;
  }
  const double load_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - load_start).count();
  const CalendarDate today{2026, 2, 3};

  // A chunk of 1,100 bytes of the letter (its first 1,100, cut after a blank),
  // the engine's largest piece.
  const auto pieces = pass2::nym_onnx::split_into_pieces(letter, 1100);
  // Cutting after a blank keeps the last word whole and cannot split a multi-byte character. With
  // the last blank at index 1,096 the chunk has 1,097 bytes.
  const std::string chunk = letter.substr(0, letter.rfind(' ', 1100) + 1);
  const double chunk_ms = median_ms(runs * 3, [&] { return (*engine)->detect_chunk(chunk, 0, today).has_value(); });

  // detect gets the whole letter; the pieces computed above only supply the chunk count that is
  // printed.
  const double neural_ms = median_ms(runs, [&] { return (*engine)->detect(letter, today).has_value(); });

  const auto registry = quorvel::packs::PackRegistry::builtin();
  auto merged = registry.resolve_merged("general", std::nullopt);
  if (!merged) {
    std::fprintf(stderr, "bench_neural: %s\n", merged.error().message().c_str());
    return 1;
  }
  ScrubOptions options;
  options.pack = *merged;
  options.reference_date = today;
  // Same letter and options as the next line, which passes no engine, so the difference between
  // the two medians is roughly what the neural pass adds to a scrub.
  const double scrub_ms = median_ms(runs, [&] { return scrub_with_engine(letter, options, engine->get()).has_value(); });
  const double rules_ms = median_ms(runs, [&] { return scrub_with_engine(letter, options, nullptr).has_value(); });

  std::printf("model: %s\n", dir.string().c_str());
  std::printf("load: %.0f ms\n", load_ms);
  std::printf("chunk of %zu bytes: %.1f ms (median of %d)\n", chunk.size(), chunk_ms, runs * 3);
  std::printf("two-page letter (%zu bytes, %zu chunks): neural pass %.1f ms, whole scrub %.1f ms, rules alone %.1f ms\n",
              letter.size(), pieces.size(), neural_ms, scrub_ms, rules_ms);
  // The letter counts as two pages, so pages per second is 2 * 1000 / ms: a scrub of 40 ms gives
  // 50. A letter of another length needs another constant.
  std::printf("pages per second: %.1f (whole scrub), %.1f (neural pass alone)\n", 2000.0 / scrub_ms,
              2000.0 / neural_ms);
  std::printf("peak memory: %.0f MB (%.0f MB before loading the model)\n", peak_rss_mb(), rss_before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--default-model") == 0) return default_model_mode(argc, argv);
  // A first argument that does not begin with "--" is the model folder. It is taken out before the
  // library parses the flags, by moving the program name up one slot: {bench, models, --flag}
  // becomes {bench, --flag} and argc drops from 3 to 2.
  if (argc > 1 && std::strncmp(argv[1], "--", 2) != 0) {
    g_model_dir = argv[1];
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
