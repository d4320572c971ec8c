// Time of one engine run over a piece of 1,100 bytes (the default
// max_chunk_bytes), tokenising and decoding included, on the test model made
// at build time. Pass a model folder as the first argument to time another
// model: bench_neural [MODEL_DIR] [benchmark flags].
#include <quorvel/core/pass2/gliner_onnx.hpp>
#include <quorvel/core/pass2/nym_onnx.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace quorvel::core;

std::string g_model_dir = std::string(QUORVEL_TEST_MODELS_DIR) + "/token";

// 1,100 bytes of letter-like text with a few names.
std::string piece_of_1100_bytes() {
  const std::string line = "le patient vu par Dr Marie Martin, Bruxelles. Jean Dupont vu le\n";
  std::string text;
  while (text.size() + line.size() <= 1100) text += line;
  text.append(1100 - text.size(), 'x');
  return text;
}

void BM_TokenEngineChunk(benchmark::State& state) {
  auto engine = pass2::NymOnnxEngine::from_dir(g_model_dir, pass2::Pass2Config::default_config());
  if (!engine) {
    state.SkipWithError(engine.error().message().c_str());
    return;
  }
  const std::string piece = piece_of_1100_bytes();
  const CalendarDate today{2024, 5, 2};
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
    words += "\"w" + std::to_string(i) + "x\": " + std::to_string(1000 + i) + ",";
  }
  json.insert(json.find(anchor) + anchor.size(), words);
  std::ofstream(to / "tokenizer.json", std::ios::binary) << json;
  return to;
}

// Loading the token engine (what quorvel-scrub --model does before the
// first text) with a vocabulary of Arg entries: must grow linearly.
void BM_TokenEngineLoadLargeVocabulary(benchmark::State& state) {
  const auto dir = model_with_large_vocabulary(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto engine = pass2::NymOnnxEngine::from_dir(dir, pass2::Pass2Config::default_config());
    if (!engine) {
      state.SkipWithError(engine.error().message().c_str());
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

}  // namespace

int main(int argc, char** argv) {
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
