// Time of one engine run over a piece of 1,100 bytes (the default
// max_chunk_bytes), tokenising and decoding included, on the test model made
// at build time. Pass a model folder as the first argument to time another
// model: bench_neural [MODEL_DIR] [benchmark flags].
#include <quorvel/core/pass2/gliner_onnx.hpp>
#include <quorvel/core/pass2/nym_onnx.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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
