// The model store's two heavy paths, each beside the standard tool doing the
// same work in the same run:
//   download: a 400 MB file from the loopback HTTPS server through
//             download_artifact_with_mirrors (written, hashed, renamed) and
//             through `curl -o` (written only);
//   sha256:   sha256_file over the same file and `sha256sum`.
// Best of five rounds each; prints MB/s and the ratio to the tool.
//   quorvel_bench_model_store [megabytes]
#include <quorvel/app/model_manager.hpp>

#include "https_fixture.hpp"

#include <quorvel/testsupport/process.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
namespace mm = quorvel::app::model_manager;
using Clock = std::chrono::steady_clock;

// Output discarded, errors shown.
bool run(const std::vector<std::string>& argv) { return quorvel::testsupport::run_quietly(argv, true); }

// Best of five rounds of each, the two taking turns so that both see the
// same machine (the loopback server and the page cache are shared).
template <class F, class G>
std::pair<double, double> best_seconds(F&& ours, G&& theirs) {
  double best_ours = 1e30;
  double best_theirs = 1e30;
  auto time = [](auto& f, double& best) {
    const auto start = Clock::now();
    if (!f()) return false;
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    return true;
  };
  for (int round = 0; round < 5; ++round) {
    if (!time(ours, best_ours) || !time(theirs, best_theirs)) return {-1, -1};
  }
  return {best_ours, best_theirs};
}

void report(const char* what, double megabytes, double ours, const char* tool, double theirs) {
  std::printf("%-8s ours %8.1f MB/s   %-9s %8.1f MB/s   time ratio ours/%s %.3f\n", what, megabytes / ours, tool,
              megabytes / theirs, tool, ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 400;
  quorvel::app::testing::TempDir work;
  const fs::path served = work.path() / "served";
  fs::create_directories(served);
  const fs::path file = served / "model_int8.onnx";
  {
    std::ofstream out(file, std::ios::binary);
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    for (std::size_t i = 0; i < megabytes; ++i) {
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
  }
  const double mb = static_cast<double>(fs::file_size(file)) / 1e6;

  const auto [ours_sha, tool_sha] = best_seconds([&] { return mm::sha256_file(file).has_value(); },
                                                 [&] { return run({"sha256sum", file.string()}); });
  if (ours_sha < 0 || tool_sha < 0) {
    std::fprintf(stderr, "hashing failed\n");
    return 1;
  }
  report("sha256", mb, ours_sha, "sha256sum", tool_sha);

  quorvel::app::testing::HttpsFixture server(served, "", std::chrono::seconds(600));
  if (!server.ok()) {
    std::fprintf(stderr, "%s\n", server.error().c_str());
    return 1;
  }
  mm::HttpClientOptions options;
  options.ca_file = server.ca_file();
  auto client = mm::HttpClient::create(options);
  if (!client) {
    std::fprintf(stderr, "%s\n", client.error().c_str());
    return 1;
  }
  mm::ModelArtifact artifact{"model_int8.onnx", {server.url("/ok/model_int8.onnx")}, mm::sha256_file(file).value(),
                             fs::file_size(file), {}, false};
  const fs::path ours_dest = work.path() / "ours" / "model_int8.onnx";
  const fs::path curl_dest = work.path() / "curl" / "model_int8.onnx";
  fs::create_directories(curl_dest.parent_path());
  const auto [ours_get, curl_get] = best_seconds(
      [&] {
        auto got = mm::download_artifact_with_mirrors(*client, artifact, ours_dest, {});
        if (!got) std::fprintf(stderr, "%s\n", got.error().c_str());
        return got.has_value();
      },
      [&] {
        return run({"curl", "-sS", "--fail", "--cacert", server.ca_file().string(), "-o", curl_dest.string(),
                    server.url("/ok/model_int8.onnx")});
      });
  if (ours_get < 0 || curl_get < 0) {
    std::fprintf(stderr, "download failed\n");
    return 1;
  }
  report("download", mb, ours_get, "curl", curl_get);
  return 0;
}
