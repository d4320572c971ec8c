// The model store: the neural model folders under <data folder>/models, the
// download of the default model (mirrors, SHA-256 of every file, progress),
// its preparation into the files the engine loads, which folder the engine
// should load, and import of a folder the user picked.
//
//   if (auto found = model_manager::resolve_model_dir_with_id()) load(found->dir);
//
//   auto dir = model_manager::download_default_model([&](const ModelDownloadProgress& p) {
//     host.emit("model-download-progress", model_download_progress_json(p));
//   });
//   if (!dir) show(dir.error());   // every failure text ends by saying the rules still work
//
// Every call here blocks (network, disk, hashing): run it on the blocking
// pool. Failures are texts the page shows unchanged. The files of the default
// model, their sizes, digests and hosts come from the build's artifact table
// (app/data/model_artifacts.json); a table without hosts has no mirrors, and
// a download then fails at once.
//
// The default model (dslim/bert-base-NER, MIT) is published on the hub as a
// PyTorch-style checkpoint: config.json, vocab.txt, tokenizer_config.json and
// model.safetensors. Those are downloaded, at the table's pinned revision,
// into the folder's "hub/" sub-folder; the table's "prepared" files
// (config.json, tokenizer.json, model.onnx at the folder's root, the files
// the engine loads) are then written from them by quorvel::modelprep and
// checked against their own pinned digests. model.onnx reads its weights in
// place from hub/model.safetensors. Setting HF_ENDPOINT (the hub's standard
// variable, e.g. "https://hub-mirror.example") replaces the hub's scheme and
// host in every hub URL.
#pragma once

#include <quorvel/app/settings.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::app::model_manager {

inline constexpr std::string_view kDefaultModelId = "dir-uvo-dididezeduda-ror8";
inline constexpr std::string_view kLegacyModelId = "nym-pii-multilingual-q4";
inline constexpr std::string_view kCustomModelId = "custom-local-model";
inline constexpr std::string_view kModelsFolderName = "models";
inline constexpr std::string_view kUserAgent = "Quorvel/1.0.0";

// Ends every download failure text.
inline constexpr std::string_view kOfflineSentence =
    "Quorvel's built-in rule-based redaction continues working offline without the AI model.";
inline constexpr std::string_view kDownloadInProgress = "A model download is already in progress";

// One file of the default model.
struct ModelArtifact {
  std::string file_name;                 // path inside the model folder ("config.json", "hub/vocab.txt")
  std::vector<std::string> mirror_urls;  // https URLs, tried in order
  std::string sha256;                    // 64 lower-case hex digits; empty when the table has none
  std::uint64_t size = 0;                // expected size in bytes
  // The file's path on the hub below its host ("dslim/bert-base-NER/resolve/<rev>/vocab.txt"),
  // empty without a hub; HF_ENDPOINT is put in front of it in place of the table's host.
  std::string hub_path;
  // Written by the preparation step from the downloaded files, never downloaded.
  bool prepared = false;

  friend bool operator==(const ModelArtifact&, const ModelArtifact&) = default;
};

// The whole artifact table.
struct ModelTable {
  std::vector<ModelArtifact> artifacts;
  // How the prepared files are made: "" (none: every file is downloaded) or
  // "bert-token-classification" (quorvel::modelprep from the "hub/" files).
  std::string prepare;
  // Entity types of the model -> the decoder's ("PER" -> "PERSON_NAME").
  std::vector<std::pair<std::string, std::string>> label_map;
  std::string licence;  // SPDX identifier of the model's licence
};
inline constexpr std::string_view kPrepareBert = "bert-token-classification";
inline constexpr std::string_view kHubFolderName = "hub";

// The build's artifact table, read once. A broken table is a programming error.
const ModelTable& default_model_table();
// DEFAULT_MODEL_ARTIFACTS: the files of default_model_table().
const std::vector<ModelArtifact>& default_model_artifacts();
// Parses an artifact table document (the build's data file format); the
// error names what is wrong. Exposed for the table's own tests.
std::expected<ModelTable, std::string> parse_model_table(std::string_view text);
std::expected<std::vector<ModelArtifact>, std::string> parse_artifact_table(std::string_view text);
// Sum of the table sizes.
std::uint64_t total_size(const std::vector<ModelArtifact>& artifacts) noexcept;
// Sum of the sizes of the files that are downloaded (not prepared).
std::uint64_t download_size(const std::vector<ModelArtifact>& artifacts) noexcept;
// The URLs to try for an artifact: its mirrors, the hub's host replaced by
// `hf_endpoint` (when not empty) for a file with a hub path.
std::vector<std::string> artifact_urls(const ModelArtifact& artifact, std::string_view hf_endpoint);

// The payload of "model-download-progress" (JSON form in model_manager_json.hpp).
struct ModelDownloadProgress {
  std::uint64_t downloaded_bytes = 0;  // of the whole model, files already on disk included
  std::uint64_t total_bytes = 0;
  std::string file_name;               // the file being fetched, "complete" in the final event
  std::string stage;                   // "downloading", then "ready"

  friend bool operator==(const ModelDownloadProgress&, const ModelDownloadProgress&) = default;
};
using ProgressSink = std::function<void(const ModelDownloadProgress&)>;

// --- Folders and resolution ----------------------------------------------------
// The overloads with `data_dir` use that folder in place of
// settings::app_support_dir() (tests, tools).

std::filesystem::path installed_model_dir();
std::filesystem::path installed_model_dir(const std::filesystem::path& data_dir);
// base/"models"/id, one entry.
std::vector<std::filesystem::path> model_candidate_dirs(std::string_view id, const std::filesystem::path& base);

// Every file of the default table (or of `artifacts`) exists.
bool is_model_complete(const std::filesystem::path& folder);
bool is_model_complete(const std::filesystem::path& folder, const std::vector<ModelArtifact>& artifacts);
// The four files of the legacy q4 model exist.
bool is_legacy_q4_complete(const std::filesystem::path& folder);
// A folder the engine would try to load: tokenizer.json, and config.json
// with one of the token classifier's model file names, or
// gliner_config.json with one of the span labeller's.
bool is_valid_any_model_dir(const std::filesystem::path& folder);
// A regular file with the extension "onnx" (exact case) in the folder or in
// a sub-folder named "onnx" (recursively); other sub-folders are not searched.
bool has_onnx_file(const std::filesystem::path& folder);
// Every file of the table exists as a regular file of its table size.
bool has_table_sizes(const std::filesystem::path& folder, const std::vector<ModelArtifact>& artifacts);

// The default model folder when it is complete and its files have their
// table sizes.
std::optional<std::filesystem::path> resolve_default_model_dir();
std::optional<std::filesystem::path> resolve_default_model_dir(const std::filesystem::path& data_dir);

struct ResolvedModel {
  std::filesystem::path dir;
  std::string id;  // kDefaultModelId, kCustomModelId or kLegacyModelId

  friend bool operator==(const ResolvedModel&, const ResolvedModel&) = default;
};
// The folder the engine should load: the complete default model; else the
// first usable folder under models/ (as "custom-local-model"); else a
// complete legacy model; else none.
std::optional<ResolvedModel> resolve_model_dir_with_id();
std::optional<ResolvedModel> resolve_model_dir_with_id(const std::filesystem::path& data_dir);

// --- Download ------------------------------------------------------------------

struct HttpClientOptions {
  std::string user_agent = std::string(kUserAgent);
  std::chrono::seconds connect_timeout{15};
  // A transfer that receives no byte for this long fails that mirror.
  std::chrono::milliseconds stall_timeout{60'000};
  // Tests only: a CA bundle to trust in place of the system's.
  std::optional<std::filesystem::path> ca_file;
};

// An HTTPS client (https only, redirects followed only to https, bodies as
// sent: no content encoding). One client serves every file of a download and
// reuses its connections. Not thread-safe.
class HttpClient {
 public:
  static std::expected<HttpClient, std::string> create(const HttpClientOptions& options = {});
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  struct Impl;

 private:
  friend Impl& client_impl(HttpClient& client) noexcept;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Called after every received piece: (bytes of this file so far, expected
// bytes of this file).
using ArtifactProgress = std::function<void(std::uint64_t received, std::uint64_t expected)>;

// Fetches one artifact into `destination` through its mirrors in order. The
// body streams into "<name>.part" beside it while it is hashed; the file gets
// its final name only when the digest matches. Each failed mirror prints one
// line "[quorvel::model_manager] mirror i/n failed for <name>: <error>" to
// standard error. Returns the bytes written.
std::expected<std::uint64_t, std::string> download_artifact_with_mirrors(HttpClient& client,
                                                                         const ModelArtifact& artifact,
                                                                         const std::filesystem::path& destination,
                                                                         const ArtifactProgress& progress);

struct DownloadOptions {
  std::filesystem::path data_dir;            // empty: settings::app_support_dir()
  std::optional<ModelTable> table;           // none: the artifacts below, else default_model_table()
  std::vector<ModelArtifact> artifacts;      // a table of these files with no preparation
  HttpClientOptions client;
  // Progress events closer together than this are coalesced into the latest
  // one; the last event of each file and the final "ready" always go out.
  std::chrono::milliseconds min_event_interval{100};
};

// Downloads the files of the default model that are missing (or whose size
// or digest does not match the table) into installed_model_dir(), prepares
// the table's prepared files when any is missing or altered (a
// "preparing" event first), checks their digests, and returns that folder. A
// complete, intact folder returns at once with no event. A second call while
// one runs fails with kDownloadInProgress. HF_ENDPOINT is read at each call.
std::expected<std::filesystem::path, std::string> download_default_model(const ProgressSink& emit);
std::expected<std::filesystem::path, std::string> download_default_model(const ProgressSink& emit,
                                                                         const DownloadOptions& options);

// --- Digests and import ----------------------------------------------------------

// SHA-256 of a file as 64 lower-case hex digits; "Failed to read <path>: <error>".
std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path);
// Each table file exists and has its table digest.
std::expected<void, std::string> verify_nym_int8_checksums(const std::filesystem::path& folder);
std::expected<void, std::string> verify_nym_int8_checksums(const std::filesystem::path& folder,
                                                           const std::vector<ModelArtifact>& artifacts);

// A folder that has every file of the default table must have their
// digests (when the table has them); any other folder passes.
std::expected<void, std::string> verify_if_default_model(const std::filesystem::path& folder);

// Copies a picked model folder to root/<its name> and returns the copy. With
// `verify`, a folder that looks like the default model must match the
// table's digests (when the table has them). Refuses a folder that is its
// own destination or contains it. Directory links inside are not followed.
std::expected<std::filesystem::path, std::string> import_local_model_folder_to(const std::filesystem::path& selected,
                                                                               const std::filesystem::path& root,
                                                                               bool verify);
std::expected<std::filesystem::path, std::string> import_local_model_folder_to(
    const std::filesystem::path& selected, const std::filesystem::path& root, bool verify,
    const std::vector<ModelArtifact>& artifacts);

// Copies a folder tree (files overwritten, directory links skipped). The
// first failure ends the copy with the operating system's text.
std::expected<void, std::string> copy_dir_recursive(const std::filesystem::path& source,
                                                    const std::filesystem::path& destination);

}  // namespace quorvel::app::model_manager

namespace quorvel::app {
using model_manager::ModelDownloadProgress;
}  // namespace quorvel::app
