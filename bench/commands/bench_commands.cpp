// Commands per second for scrub_text of a two-page letter through the
// command dispatcher (argument reading, a task on the worker pool, the
// blocking pool, the vault ingest and the JSON response), against the same
// work called directly: resolving the pack, the scrub and the vault ingest.
// The difference is the dispatcher's overhead.
#include "fake_host.hpp"

#include <quorvel/app/app_state.hpp>
#include <quorvel/app/commands.hpp>
#include <quorvel/base/json.hpp>
#include <quorvel/base/uuid.hpp>
#include <quorvel/core/scrub.hpp>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

namespace {

using namespace quorvel;

// The sample letter ten times over: about 6 KB, two printed pages.
const std::string& two_page_letter() {
  static const std::string text = [] {
    std::ifstream in(QUORVEL_SAMPLE_LETTER, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string one = s.str();
    std::string all;
    for (int i = 0; i < 10; ++i) all += one + "\n";
    return all;
  }();
  return text;
}

std::shared_ptr<const packs::PackRegistry> registry() {
  static const auto r = std::make_shared<const packs::PackRegistry>(packs::PackRegistry::builtin());
  return r;
}

core::CalendarDate reference_date() { return *core::make_date(2026, 3, 14); }

// The command's work once its text is read: the pack resolved, the scrub and
// the vault ingest.
void scrub_into(vault::SessionVault& vault, const std::string& text) {
  auto merged = registry()->resolve_merged("general");
  core::ScrubOptions options;
  options.pack = *merged;
  options.reference_date = reference_date();
  auto result = core::scrub_with_engine(text, options, nullptr);
  vault.ingest_ai_safe(std::move(*result), false, std::nullopt, &*merged);
}

void BM_ScrubDirect(benchmark::State& state) {
  const std::string& text = two_page_letter();
  quorvel::vault::SessionVault vault;
  for (auto _ : state) {
    scrub_into(vault, text);
    benchmark::DoNotOptimize(vault.clean_text().data());
  }
  state.counters["commands_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The direct call made on a pool thread with the text read from the JSON
// arguments, as the dispatcher makes it: the part of the difference that is
// the hand-over between threads and the reading of the request.
void BM_ScrubDirectOnPoolThread(benchmark::State& state) {
  quorvel::vault::SessionVault vault;
  asio::thread_pool pool(1);
  const std::string args = dump_json(Json{{"req", {{"text", two_page_letter()}, {"anchorDateIso", "2026-03-14"}}}});
  for (auto _ : state) {
    std::promise<void> finished;
    asio::post(pool, [&] {
      Json parsed = Json::parse(args);
      scrub_into(vault, parsed["req"]["text"].get_ref<const std::string&>());
      finished.set_value();
    });
    finished.get_future().get();
    benchmark::DoNotOptimize(vault.clean_text().data());
  }
  pool.join();
  state.counters["commands_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ScrubThroughDispatcher(benchmark::State& state) {
  const auto data_dir = std::filesystem::temp_directory_path() / ("quorvel-bench-" + new_uuid_v4());
  std::filesystem::create_directories(data_dir);
  app::AppSettings settings;
  settings.auto_detect_pack = false;  // the direct run resolves "general" too
  app::AppState app_state(settings, registry());
  app_state.data_dir = data_dir;
  app::FakeHost host;
  app::CommandRuntime runtime(app_state, host);
  const std::string args = dump_json(Json{{"req", {{"text", two_page_letter()}, {"anchorDateIso", "2026-03-14"}}}});
  for (auto _ : state) {
    std::promise<app::CommandResult> answer;
    auto done = answer.get_future();
    runtime.handle("scrub_text", args, [&](app::CommandResult r) { answer.set_value(std::move(r)); });
    app::CommandResult r = done.get();
    if (!r.ok) state.SkipWithError(r.body.c_str());
    benchmark::DoNotOptimize(r.body.data());
    host.clear_events();
  }
  state.counters["commands_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(data_dir);
}

BENCHMARK(BM_ScrubDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrubDirectOnPoolThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrubThroughDispatcher)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
