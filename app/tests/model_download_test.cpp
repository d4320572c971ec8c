/*
 * Runs the model downloader against a loopback HTTPS server, first one artifact over several
 * mirrors, then the whole default model with its progress events. The suite writes one folder of
 * pseudo-random files and starts one server over it. Tests then build artifact tables in which the
 * first path segment of a URL picks how the server behaves, and download into temporary folders of
 * their own. Digests and sizes are computed from the served files, so a test that needs a mismatch
 * changes the table, the mirror or the files on disk. The server must exist before a table is
 * built, because its address goes into the URLs.
 */
#include <quorvel/app/model_manager.hpp>

#include "https_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace {
namespace fs = std::filesystem;
using quorvel::app::testing::HttpsFixture;
using quorvel::testsupport::read_file;
using quorvel::testsupport::TempDir;
using quorvel::testsupport::write_file;
using namespace quorvel::app::model_manager;

// Closing sentence of the errors for failed or absent mirrors. The refusal of a second, concurrent
// download comes without it.
const std::string kOffline =
    "Quorvel's built-in rule-based redaction continues working offline without the AI model.";
// Start of the line written to standard error when a mirror fails. The mirror's one-based position
// and the mirror count follow, as in "1/2 failed for config.json: ...".
const std::string kLinePrefix = "[quorvel::model_manager] mirror ";

// Fake artifacts of the default model's names, served by one loopback server
// for the whole suite.
class ModelDownload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new TempDir();
    // The standard fixes the output of mt19937 for a given seed, so the bodies and their digests
    // are the same on every run.
    std::mt19937 random(7);
    // Together 3,302,000 bytes, the table total that the progress tests count up to.
    const std::vector<std::pair<std::string, std::size_t>> sizes = {
        {"config.json", 2'000}, {"tokenizer.json", 300'000}, {"model_int8.onnx", 3'000'000}};
    for (const auto& [name, size] : sizes) {
      std::string body(size, '\0');
      for (char& c : body) c = static_cast<char>(random());
      write_file(files_->path() / name, body);
    }
    server_ = new HttpsFixture(files_->path());
  }
  static void TearDownTestSuite() {
    // The server goes first, since it was given the path of the folder that the next line disposes
    // of.
    delete server_;
    delete files_;
  }
  // A fatal failure in SetUp keeps the test body from running, so a server that did not start
  // shows its own error text instead of a row of failed downloads.
  void SetUp() override { ASSERT_TRUE(server_->ok()) << server_->error(); }

  static std::string source(const std::string& name) { return read_file(files_->path() / name); }

  // Describes one served file the way a model table does. Each mode becomes one mirror, in the
  // given order: "missing" for config.json becomes the server's URL for "/missing/config.json",
  // while a mode that is already a URL is taken whole, without the file name added.
  static ModelArtifact artifact(const std::string& name, const std::vector<std::string>& modes) {
    ModelArtifact a;
    a.file_name = name;
    a.sha256 = sha256_file(files_->path() / name).value();
    a.size = fs::file_size(files_->path() / name);
    for (const std::string& mode : modes) {
      a.mirror_urls.push_back(mode.starts_with("https://") || mode.starts_with("http://")
                                  ? mode
                                  : server_->url("/" + mode + "/" + name));
    }
    return a;
  }

  // Tests rely on this order: they index the list (0 config.json, 1 tokenizer.json, 2 the model
  // file) and expect files to be fetched in the same sequence.
  static std::vector<ModelArtifact> table(const std::vector<std::string>& modes) {
    return {artifact("config.json", modes), artifact("tokenizer.json", modes), artifact("model_int8.onnx", modes)};
  }

  static HttpClientOptions client_options() {
    HttpClientOptions o;
    o.ca_file = server_->ca_file();
    // Bounds what the "stall" mirror costs a test to about a second and a half.
    o.stall_timeout = std::chrono::milliseconds(1500);
    return o;
  }

  DownloadOptions options(const fs::path& data, std::vector<ModelArtifact> artifacts) const {
    DownloadOptions o;
    o.data_dir = data;
    o.artifacts = std::move(artifacts);
    o.client = client_options();
    // With no minimum interval, reports are not held back and the running count can be followed
    // closely. The coalescing test overrides this with an hour.
    o.min_event_interval = std::chrono::milliseconds(0);
    return o;
  }

  // Both are valid only between SetUpTestSuite and TearDownTestSuite. Tests must leave the served
  // files unchanged, because later tests compare against the same bytes.
  static TempDir* files_;
  static HttpsFixture* server_;
};
TempDir* ModelDownload::files_ = nullptr;
HttpsFixture* ModelDownload::server_ = nullptr;

// One artifact, its mirrors in the order they are tried, and the outcome. `ok` means that some
// mirror delivered the file, so such a row can still expect a failure line for an earlier mirror.
struct MirrorCase {
  const char* name;
  std::string file;
  std::vector<std::string> modes;  // path prefix of each mirror, or a whole URL
  bool ok;
  // The standard-error text: exact when `exact`, else its beginning.
  std::string stderr_text;
  // False where the message ends in detail that is not pinned down, such as the reason behind a
  // request error.
  bool exact;
};

TEST_F(ModelDownload, MirrorOutcomes) {
  // The digest expected from the "wrong" mirror, whose body is the file reversed. The length stays
  // the same, so a size check alone would let that body through.
  const std::string wrong_digest = [] {
    TempDir d;
    std::string body = source("config.json");
    write_file(d.path() / "r", std::string(body.rbegin(), body.rend()));
    return sha256_file(d.path() / "r").value();
  }();
  const std::string config_digest = sha256_file(files_->path() / "config.json").value();
  // Nothing is expected to listen on loopback port 1, so the connection fails without leaving the
  // machine.
  const std::string refused = "https://127.0.0.1:1/x";
  // Uses the running server's port, so this mirror does not fail for want of a listener.
  const std::string plain_http = "http://127.0.0.1:" + std::to_string(server_->port()) + "/ok/config.json";
  // An empty text with `exact` set demands silence: a redirect within https and a missing
  // Content-Length are normal transfers, not failed mirrors.
  const std::vector<MirrorCase> cases = {
      {"first mirror answers 404", "config.json", {"missing", "ok"}, true,
       kLinePrefix + "1/2 failed for config.json: HTTP 404 Not Found\n", true},
      {"wrong digest, then the next mirror", "config.json", {"wrong", "ok"}, true,
       kLinePrefix + "1/2 failed for config.json: SHA-256 mismatch (expected " + config_digest + ", got " +
           wrong_digest + ")\n",
       true},
      {"connection dropped mid-body", "tokenizer.json", {"drop", "ok"}, true,
       kLinePrefix + "1/2 failed for tokenizer.json: stream error: ", false},
      {"stalled transfer", "tokenizer.json", {"stall", "ok"}, true,
       kLinePrefix + "1/2 failed for tokenizer.json: stream error: stalled\n", true},
      {"redirect within https", "model_int8.onnx", {"redirect"}, true, "", true},
      {"redirect to http is not followed", "config.json", {"redirect-http", "ok"}, true,
       kLinePrefix + "1/2 failed for config.json: request error: ", false},
      {"plain http mirror", "config.json", {plain_http, "ok"}, true,
       kLinePrefix + "1/2 failed for config.json: request error: ", false},
      {"no Content-Length", "model_int8.onnx", {"nolength"}, true, "", true},
      {"both mirrors fail", "config.json", {"missing", "wrong"}, false,
       kLinePrefix + "1/2 failed for config.json: HTTP 404 Not Found\n" + kLinePrefix +
           "2/2 failed for config.json: SHA-256 mismatch",
       false},
      {"nothing listening", "config.json", {refused}, false,
       kLinePrefix + "1/1 failed for config.json: request error: ", false},
  };
  // One client serves all rows, so a dropped or stalled transfer must leave it usable for the next
  // one.
  auto client = HttpClient::create(client_options());
  ASSERT_TRUE(client.has_value()) << client.error();
  for (const MirrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dest;
    const ModelArtifact a = artifact(c.file, c.modes);
    // The "model" sub-folder is not created here; the download has to make it.
    const fs::path target = dest.path() / "model" / c.file;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    ::testing::internal::CaptureStderr();
    auto result = download_artifact_with_mirrors(*client, a, target, [&](std::uint64_t got, std::uint64_t expected) {
      calls.emplace_back(got, expected);
    });
    // The capture ends before the first ASSERT that could leave the test, because GoogleTest
    // allows only one open capture of standard error at a time.
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.exact) {
      EXPECT_EQ(err, c.stderr_text);
    } else {
      EXPECT_TRUE(err.starts_with(c.stderr_text)) << err;
    }
    // The body is collected under a ".part" name, which must be gone after success and failure
    // alike.
    EXPECT_FALSE(fs::exists(dest.path() / "model" / (c.file + ".part")));
    if (c.ok) {
      ASSERT_TRUE(result.has_value()) << result.error();
      // Only the good copy counts: tokenizer.json over "drop" and then "ok" gives 300,000, without
      // the bytes of the broken attempt.
      EXPECT_EQ(*result, a.size);
      EXPECT_EQ(read_file(target), source(c.file));
      ASSERT_FALSE(calls.empty());
      // Both numbers end at the file's size even when the server announced no length, so the
      // expected count must then come from the artifact.
      EXPECT_EQ(calls.back(), std::pair(a.size, a.size));
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

// With several causes, the final error carries the last one: the refused connection comes first,
// the 404 second, and only the 404 is quoted. The empty callback shows that progress reporting is
// optional.
TEST_F(ModelDownload, AllMirrorsFailingGivesTheFinalText) {
  auto client = HttpClient::create(client_options());
  ASSERT_TRUE(client.has_value());
  TempDir dest;
  const ModelArtifact a = artifact("model_int8.onnx", {"https://127.0.0.1:1/a", "missing"});
  ::testing::internal::CaptureStderr();
  auto result = download_artifact_with_mirrors(*client, a, dest.path() / "model_int8.onnx", {});
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            "Failed to download model_int8.onnx from all 2 model mirrors (last error: HTTP 404 Not Found). " + kOffline);

  // Without mirrors there is no attempt and so no last error to quote, hence a text of its own.
  ModelArtifact none = a;
  none.mirror_urls.clear();
  EXPECT_EQ(download_artifact_with_mirrors(*client, none, dest.path() / "model_int8.onnx", {}).error(),
            "No download mirrors configured for model_int8.onnx. " + kOffline);
}

TEST_F(ModelDownload, CompleteFolderDownloadsNothingAndSendsNoEvent) {
  TempDir data;
  const fs::path folder = installed_model_dir(data.path());
  for (const char* name : {"config.json", "tokenizer.json", "model_int8.onnx"}) write_file(folder / name, source(name));
  std::vector<ModelDownloadProgress> events;
  // Mirrors where nothing listens: any network access would fail the call.
  auto result = download_default_model([&](const ModelDownloadProgress& p) { events.push_back(p); },
                                       options(data.path(), table({"https://127.0.0.1:1/x"})));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, folder);
  // Not even "ready" is sent, so a caller has to go by the returned folder and not wait for a
  // closing event.
  EXPECT_TRUE(events.empty());
}

TEST_F(ModelDownload, ProgressCountsFilesOnDiskRunsToTheTotalAndEndsReady) {
  TempDir data;
  const fs::path folder = installed_model_dir(data.path());
  write_file(folder / "config.json", source("config.json"));
  write_file(folder / "tokenizer.json", source("tokenizer.json"));
  const std::vector<ModelArtifact> artifacts = table({"ok"});
  const std::uint64_t total = total_size(artifacts);
  // 2,000 + 300,000 = 302,000 bytes are in place before the download starts. The first event must
  // already lie above that, and the count then runs to 3,302,000.
  const std::uint64_t already = artifacts[0].size + artifacts[1].size;

  std::vector<ModelDownloadProgress> events;
  auto result = download_default_model([&](const ModelDownloadProgress& p) { events.push_back(p); },
                                       options(data.path(), artifacts));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(read_file(folder / "model_int8.onnx"), source("model_int8.onnx"));
  // Guards the index events.size() - 2 below, which would wrap around for a shorter list.
  ASSERT_GE(events.size(), 2u);
  EXPECT_GT(events.front().downloaded_bytes, already);
  // Leaves out the last event, the separate "ready" one, whose file name is "complete".
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].file_name, "model_int8.onnx");
    EXPECT_EQ(events[i].stage, "downloading");
    EXPECT_EQ(events[i].total_bytes, total);
    if (i > 0) {
      EXPECT_GE(events[i].downloaded_bytes, events[i - 1].downloaded_bytes);
    }
  }
  EXPECT_EQ(events[events.size() - 2].downloaded_bytes, total);
  EXPECT_EQ(events.back(), (ModelDownloadProgress{total, total, "complete", "ready"}));
}

TEST_F(ModelDownload, TotalFollowsTheTableWithoutLengthAndGrowsWithALargerOne) {
  for (bool announce : {false, true}) {
    SCOPED_TRACE(announce ? "Content-Length above the table size" : "no Content-Length");
    TempDir data;
    std::vector<ModelArtifact> artifacts = table({announce ? "ok" : "nolength"});
    // The table expects less than the server will send for the model file.
    if (announce) artifacts[2].size -= 1000;
    // In the announced case this is 3,301,000: the table lists 2,999,000 bytes for the model file
    // while the server announces 3,000,000, so the largest total reported is 3,302,000.
    const std::uint64_t total = total_size(artifacts);
    std::vector<ModelDownloadProgress> events;
    auto result = download_default_model([&](const ModelDownloadProgress& p) { events.push_back(p); },
                                         options(data.path(), artifacts));
    // A size that differs from the table does not fail the download as long as the digest matches.
    ASSERT_TRUE(result.has_value()) << result.error();
    std::uint64_t largest_total = 0;
    for (const ModelDownloadProgress& p : events) largest_total = std::max(largest_total, p.total_bytes);
    EXPECT_EQ(largest_total, announce ? total + 1000 : total);
    // The closing event returns to the table's total, so the reported total can shrink at the very
    // end.
    EXPECT_EQ(events.back(), (ModelDownloadProgress{total, total, "complete", "ready"}));
  }
}

TEST_F(ModelDownload, DamagedOrTruncatedFilesAreFetchedAgain) {
  TempDir data;
  const fs::path folder = installed_model_dir(data.path());
  std::string damaged = source("config.json");
  // XOR with a non-zero value is certain to change the byte while the file keeps its size.
  damaged[10] ^= 0x55;
  write_file(folder / "config.json", damaged);  // right size, wrong digest
  write_file(folder / "tokenizer.json", source("tokenizer.json").substr(0, 1000));
  write_file(folder / "model_int8.onnx", source("model_int8.onnx"));
  std::vector<std::string> fetched;
  auto result = download_default_model(
      [&](const ModelDownloadProgress& p) {
        // Folds a run of events for one file into one name. The result lists the fetched files in
        // order, without the intact model file; "complete" comes from the closing event.
        if (fetched.empty() || fetched.back() != p.file_name) fetched.push_back(p.file_name);
      },
      options(data.path(), table({"ok"})));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(fetched, (std::vector<std::string>{"config.json", "tokenizer.json", "complete"}));
  for (const char* name : {"config.json", "tokenizer.json", "model_int8.onnx"}) {
    EXPECT_EQ(read_file(folder / name), source(name)) << name;
  }
}

TEST_F(ModelDownload, PendingEventsAreCoalescedButEachFileEndsAndReadyArrives) {
  TempDir data;
  DownloadOptions o = options(data.path(), table({"ok"}));
  // Longer than the test can run, so only events that are sent regardless of the interval get
  // through.
  o.min_event_interval = std::chrono::hours(1);
  std::vector<ModelDownloadProgress> events;
  auto result = download_default_model([&](const ModelDownloadProgress& p) { events.push_back(p); }, o);
  ASSERT_TRUE(result.has_value()) << result.error();
  // The first event of the download, the last of each file, and "ready".
  ASSERT_LE(events.size(), 5u);
  // Counts are cumulative across files: the last events must show 2,000, then 302,000, then
  // 3,302,000.
  std::uint64_t running = 0;
  for (const ModelArtifact& a : o.artifacts) {
    running += a.size;
    auto last = std::find_if(events.rbegin(), events.rend(),
                             [&](const ModelDownloadProgress& p) { return p.file_name == a.file_name; });
    ASSERT_NE(last, events.rend()) << a.file_name;
    EXPECT_EQ(last->downloaded_bytes, running);
  }
  EXPECT_EQ(events.back().stage, "ready");
}

TEST_F(ModelDownload, ASecondDownloadWhileOneRunsIsRefused) {
  TempDir data;
  DownloadOptions o = options(data.path(), table({"stall"}));
  // Keeps the first download open long enough for the second call to meet it.
  o.client.stall_timeout = std::chrono::milliseconds(2000);
  std::atomic<bool> started{false};
  // Written by the thread and read only after join(), so it needs no lock.
  std::expected<fs::path, std::string> first;
  ::testing::internal::CaptureStderr();
  // The first progress event proves that this download is under way, so the second call cannot win
  // the race and become the running one.
  std::thread running([&] { first = download_default_model([&](const ModelDownloadProgress&) { started = true; }, o); });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto second = download_default_model({}, options(data.path(), table({"ok"})));
  running.join();
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "A model download is already in progress");
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error(), "Failed to download config.json from all 1 model mirrors (last error: stream error: "
                           "stalled). " + kOffline);
  // Once it has ended, the next one runs.
  EXPECT_TRUE(download_default_model({}, options(data.path(), table({"ok"}))).has_value());
}

// A table without hosts has no mirrors: the download fails at once.
TEST_F(ModelDownload, ATableWithoutHostsFailsAtOnceWithoutTouchingTheDisk) {
  TempDir data;
  ModelTable none;
  none.artifacts = table({"ok"});
  for (ModelArtifact& a : none.artifacts) a.mirror_urls.clear();
  DownloadOptions o = options(data.path(), {});
  // The list in the options stays empty, so the files come from this table; the error below names
  // its first entry.
  o.table = none;
  std::vector<ModelDownloadProgress> events;
  auto result = download_default_model([&](const ModelDownloadProgress& p) { events.push_back(p); }, o);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "No download mirrors configured for config.json. " + kOffline);
  EXPECT_TRUE(events.empty());
  // The missing mirrors are noticed before the models folder is created.
  EXPECT_FALSE(fs::exists(data.path() / "models"));
}

}  // namespace
