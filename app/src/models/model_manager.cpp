/*
 * Turns the built-in JSON artifact table into download and checksum data, and finds which model
 * folder under a data directory can be used. The table text is parsed strictly on first use, kept
 * for the life of the process and shared by reference; a bad table panics instead of yielding a
 * partial one. Folder checks work from the parsed rows or from fixed file names and look at
 * presence and sizes, without hashing contents. Resolution builds on those checks and returns the
 * first acceptable folder together with the id it should be known by.
 */
#include <quorvel/app/model_manager.hpp>
#include <quorvel/app/model_manager_json.hpp>
#include <quorvel/base/json.hpp>
#include <quorvel/base/panic.hpp>
#include <quorvel/core/pass2/loader.hpp>

#include "embedded/quorvel_app_lib.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <system_error>

namespace quorvel::app::model_manager {
namespace fs = std::filesystem;

// --- The artifact table --------------------------------------------------------

namespace {

// The length must match exactly, and upper-case digits are refused because digests are later
// compared as plain text.
bool is_lower_hex(std::string_view text, std::size_t length) {
  return text.size() == length &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A bare host name (and optional port): nothing that could change the path.
bool is_plain_host(std::string_view host) {
  // Publisher and repository names pass through here too, so each stays a single URL path segment.
  // The unsigned cast keeps UTF-8 bytes above 0x7F from comparing as negative where char is
  // signed, which would reject them as control characters.
  return !host.empty() && std::ranges::none_of(host, [](char c) {
    return c == '/' || c == '?' || c == '#' || c == '@' || c == '\\' || static_cast<unsigned char>(c) <= ' ';
  });
}

// A missing key and a value of the wrong type give different errors, but an empty string is
// accepted; callers decide whether empty is meaningful.
std::expected<std::string, std::string> text_field(const Json& object, std::string_view key) {
  auto it = object.find(std::string(key));
  if (it == object.end()) return std::unexpected("missing key `" + std::string(key) + "`");
  if (!it->is_string()) return std::unexpected("`" + std::string(key) + "` must be a string");
  return it->get<std::string>();
}

}  // namespace

namespace {

// A relative path of plain components: no empty, ".", ".." or absolute part.
bool is_plain_relative_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  std::size_t start = 0;
  // For "onnx/model.onnx" (15 characters) the parts are [0,4) and [5,15); start then becomes 16
  // and the loop ends. A doubled slash shows up as an empty part and is refused.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::expected<ModelTable, std::string> parse_model_table(std::string_view text) {
  auto document = parse_json_strict(text);
  if (!document) return std::unexpected(document.error());
  if (!document->is_object()) return std::unexpected(std::string("the table must be a JSON object"));
  const Json& table = *document;
  auto hub_host = text_field(table, "hub_host");
  auto mirror_host = text_field(table, "mirror_host");
  auto publisher = text_field(table, "publisher");
  auto revision = text_field(table, "revision");
  // This must run before any of the four is dereferenced below. The first failure in this order is
  // the one reported.
  for (const auto* field : {&hub_host, &mirror_host, &publisher, &revision}) {
    if (!*field) return std::unexpected(field->error());
  }
  // An empty host switches that source off, though its key must still be present. With both off,
  // rows carry no URLs and may leave their digest empty.
  const bool hub = !hub_host->empty();
  const bool mirror = !mirror_host->empty();
  if (hub && !is_plain_host(*hub_host)) return std::unexpected(std::string("`hub_host` is not a host name"));
  if (mirror && !is_plain_host(*mirror_host)) return std::unexpected(std::string("`mirror_host` is not a host name"));
  if (hub && (!is_plain_host(*publisher) || !is_lower_hex(*revision, 40))) {
    return std::unexpected(std::string("`hub_host` needs a `publisher` and a 40-digit lower-case hex `revision`"));
  }
  // The hub repository of the publisher; optional fields have defaults.
  auto optional_text = [&](std::string_view key, std::string fallback) -> std::expected<std::string, std::string> {
    // Absence gives the fallback, but a key that is present with a non-string value is still an
    // error.
    if (!table.contains(std::string(key))) return fallback;
    return text_field(table, key);
  };
  auto repository = optional_text("repository", "");
  auto prepare = optional_text("prepare", "");
  auto licence = optional_text("licence", "");
  for (const auto* field : {&repository, &prepare, &licence}) {
    if (!*field) return std::unexpected(field->error());
  }
  // The fallback for an absent repository is empty, which is_plain_host refuses, so a table with a
  // hub host cannot omit it.
  if (hub && !is_plain_host(*repository)) {
    return std::unexpected(std::string("`hub_host` needs the publisher's `repository`, a plain name"));
  }
  if (!prepare->empty() && *prepare != kPrepareBert) {
    return std::unexpected("`prepare` " + *prepare + " is not known");
  }

  ModelTable out;
  out.prepare = *prepare;
  out.licence = *licence;
  if (auto map = table.find("label_map"); map != table.end()) {
    if (!map->is_object()) return std::unexpected(std::string("`label_map` must be an object"));
    // Both sides of a mapping must be non-empty; one bad entry rejects the whole table.
    for (const auto& [from, to] : map->items()) {
      if (!to.is_string() || from.empty() || to.get<std::string>().empty()) {
        return std::unexpected("`label_map` entry " + from + " must map to a non-empty text");
      }
      out.label_map.emplace_back(from, to.get<std::string>());
    }
  }

  auto list = table.find("artifacts");
  if (list == table.end() || !list->is_array() || list->empty()) {
    return std::unexpected(std::string("`artifacts` must be a non-empty list"));
  }
  for (const Json& row : *list) {
    if (!row.is_object()) return std::unexpected(std::string("an artifact must be an object"));
    auto name = text_field(row, "file_name");
    auto digest = text_field(row, "sha256");
    if (!name) return std::unexpected(name.error());
    if (!digest) return std::unexpected(digest.error());
    auto size = row.find("size");
    // Negative, fractional and quoted numbers all fail here, so the 64-bit read further down needs
    // no range check.
    if (size == row.end() || !size->is_number_unsigned()) {
      return std::unexpected("`size` of " + *name + " must be an unsigned integer");
    }
    if (!is_plain_relative_path(*name)) {
      return std::unexpected("`file_name` " + *name + " is not a plain relative path");
    }
    bool prepared = false;
    if (auto flag = row.find("prepared"); flag != row.end()) {
      if (!flag->is_boolean()) return std::unexpected("`prepared` of " + *name + " must be true or false");
      prepared = flag->get<bool>();
    }
    // Together with the check after the loop this ties the two settings together: a prepared row
    // needs a prepare step, and a prepare step needs at least one prepared row.
    if (prepared && out.prepare.empty()) {
      return std::unexpected("`prepared` file " + *name + " needs a `prepare` step");
    }
    // The hub may store a file under another path than the local one. Only the hub URL uses
    // hub_path; the mirror URL and the local file keep file_name.
    std::string hub_file = *name;
    if (auto path = row.find("hub_path"); path != row.end()) {
      if (!path->is_string() || !is_plain_relative_path(path->get<std::string>())) {
        return std::unexpected("`hub_path` of " + *name + " is not a plain relative path");
      }
      hub_file = path->get<std::string>();
    }
    // A mirror is only ever used with a digest to check what it sends.
    if (!digest->empty() && !is_lower_hex(*digest, 64)) {
      return std::unexpected("`sha256` of " + *name + " must be 64 lower-case hex digits");
    }
    // An empty digest is tolerated only for a row that is neither downloaded nor produced by the
    // prepare step.
    if ((hub || mirror || prepared) && digest->empty()) return std::unexpected("`sha256` of " + *name + " is missing");

    ModelArtifact artifact;
    artifact.file_name = *name;
    artifact.sha256 = *digest;
    artifact.size = size->get<std::uint64_t>();
    artifact.prepared = prepared;
    // With publisher "p", repository "r" and file "a.onnx", hub_path becomes
    // "p/r/resolve/<revision>/a.onnx". The hub URL must be pushed before the mirror one, since
    // artifact_urls looks for it at the front. Prepared rows get neither URL because they are
    // written locally.
    if (!prepared && hub) {
      artifact.hub_path = *publisher + "/" + *repository + "/resolve/" + *revision + "/" + hub_file;
      artifact.mirror_urls.push_back("https://" + *hub_host + "/" + artifact.hub_path);
    }
    if (!prepared && mirror) {
      artifact.mirror_urls.push_back("https://" + *mirror_host + "/" + std::string(kDefaultModelId) + "/" + *name);
    }
    out.artifacts.push_back(std::move(artifact));
  }
  if (!out.prepare.empty() && std::ranges::none_of(out.artifacts, &ModelArtifact::prepared)) {
    return std::unexpected(std::string("`prepare` needs the `prepared` files it writes"));
  }
  return out;
}

std::expected<std::vector<ModelArtifact>, std::string> parse_artifact_table(std::string_view text) {
  auto table = parse_model_table(text);
  if (!table) return std::unexpected(table.error());
  return std::move(table->artifacts);
}

const ModelTable& default_model_table() {
  // The static initialiser runs once, even when several threads arrive together, so callers may
  // hold the returned reference.
  static const ModelTable table = [] {
    auto parsed = parse_model_table(embedded::model_artifacts);
    if (!parsed) panic("built-in model artifact table is invalid: " + parsed.error());
    return std::move(*parsed);
  }();
  return table;
}

const std::vector<ModelArtifact>& default_model_artifacts() { return default_model_table().artifacts; }

// Counts only what travels over the network. For rows of 100 and 20 plus a prepared one of 50 this
// gives 120, while total_size gives 170.
std::uint64_t download_size(const std::vector<ModelArtifact>& artifacts) noexcept {
  std::uint64_t total = 0;
  for (const ModelArtifact& a : artifacts) {
    if (!a.prepared) total += a.size;
  }
  return total;
}

// Works on a copy of the URL list, so the artifact is unchanged. Trailing slashes on the endpoint
// are dropped first; an endpoint that is empty, or made only of slashes, leaves the list as it is.
std::vector<std::string> artifact_urls(const ModelArtifact& artifact, std::string_view hf_endpoint) {
  std::vector<std::string> urls = artifact.mirror_urls;
  while (hf_endpoint.ends_with('/')) hf_endpoint.remove_suffix(1);
  if (!hf_endpoint.empty() && !artifact.hub_path.empty()) {
    const std::string replaced = std::string(hf_endpoint) + "/" + artifact.hub_path;
    // A leading hub URL is recognised by its hub_path ending and replaced, so the usual hub is not
    // tried after the custom endpoint. Otherwise the endpoint goes in front, and mirrors remain as
    // later choices.
    if (!urls.empty() && urls.front().ends_with("/" + artifact.hub_path)) {
      urls.front() = replaced;
    } else {
      urls.insert(urls.begin(), replaced);
    }
  }
  return urls;
}

std::uint64_t total_size(const std::vector<ModelArtifact>& artifacts) noexcept {
  std::uint64_t total = 0;
  for (const ModelArtifact& a : artifacts) total += a.size;
  return total;
}

Json model_download_progress_json(const ModelDownloadProgress& progress) {
  Json j = Json::object();
  j["downloadedBytes"] = progress.downloaded_bytes;
  j["totalBytes"] = progress.total_bytes;
  j["fileName"] = progress.file_name;
  j["stage"] = progress.stage;
  return j;
}

// --- Folders -------------------------------------------------------------------

fs::path installed_model_dir() { return installed_model_dir(settings::app_support_dir()); }

fs::path installed_model_dir(const fs::path& data_dir) { return data_dir / kModelsFolderName / kDefaultModelId; }

// Returns a list so that callers loop over candidates; at present it holds one folder, laid out as
// installed_model_dir does.
std::vector<fs::path> model_candidate_dirs(std::string_view id, const fs::path& base) {
  return {base / kModelsFolderName / id};
}

namespace {

// "Exists" means the file system reports a status for it, of any kind.
bool entry_exists(const fs::path& path) {
  // Status follows links, so a dangling link counts as absent, as does a path whose status cannot
  // be read. A directory under the expected name counts as present.
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  return !ec && status.type() != fs::file_type::not_found;
}

bool all_exist(const fs::path& folder, std::initializer_list<std::string_view> names) {
  return std::ranges::all_of(names, [&](std::string_view name) { return entry_exists(folder / name); });
}

}  // namespace

bool is_model_complete(const fs::path& folder) { return is_model_complete(folder, default_model_artifacts()); }

// Tests presence only, so a truncated file passes. An empty list would make any folder complete,
// but parse_model_table refuses an empty artifact list.
bool is_model_complete(const fs::path& folder, const std::vector<ModelArtifact>& artifacts) {
  return std::ranges::all_of(artifacts, [&](const ModelArtifact& a) { return entry_exists(folder / a.file_name); });
}

// The graph and its separate onnx_data file must both be there.
bool is_legacy_q4_complete(const fs::path& folder) {
  return all_exist(folder, {"config.json", "tokenizer.json", "onnx/model_q4.onnx", "onnx/model_q4.onnx_data"});
}

bool is_valid_any_model_dir(const fs::path& folder) {
  // The names the engines look for: a folder with only some other .onnx
  // file would be taken for a model and then fail every load.
  const auto has_any = [&](std::span<const std::string_view> names) {
    return std::ranges::any_of(names, [&](std::string_view name) { return entry_exists(folder / name); });
  };
  if (!entry_exists(folder / "tokenizer.json")) return false;
  // The presence of gliner_config.json settles the kind: only the gliner file names are then
  // tried, even if config.json is there as well.
  if (entry_exists(folder / "gliner_config.json")) return has_any(core::pass2::gliner_model_file_names());
  return entry_exists(folder / "config.json") && has_any(core::pass2::token_model_file_names());
}

// Descends only into subfolders named "onnx", and the extension match is case-sensitive. A folder
// that cannot be opened yields false.
bool has_onnx_file(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    const fs::directory_entry& entry = *it;
    std::error_code kind_ec;
    if (entry.is_regular_file(kind_ec) && entry.path().extension() == ".onnx") return true;
    if (entry.is_directory(kind_ec) && entry.path().filename() == "onnx" && has_onnx_file(entry.path())) return true;
  }
  return false;
}

bool has_table_sizes(const fs::path& folder, const std::vector<ModelArtifact>& artifacts) {
  return std::ranges::all_of(artifacts, [&](const ModelArtifact& a) {
    std::error_code ec;
    const fs::path file = folder / a.file_name;
    // The order matters: file_size is asked only for a regular file, and its error value is
    // discarded by the final test of ec. Equal sizes do not prove equal contents; that takes the
    // checksum pass.
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) == a.size && !ec;
  });
}

// --- Resolution ------------------------------------------------------------------

std::optional<fs::path> resolve_default_model_dir() { return resolve_default_model_dir(settings::app_support_dir()); }

std::optional<fs::path> resolve_default_model_dir(const fs::path& data_dir) {
  for (const fs::path& dir : model_candidate_dirs(kDefaultModelId, data_dir)) {
    // A truncated file of the table is not trusted as the default model.
    if (is_model_complete(dir) && has_table_sizes(dir, default_model_artifacts())) return dir;
  }
  return std::nullopt;
}

std::optional<ResolvedModel> resolve_model_dir_with_id() { return resolve_model_dir_with_id(settings::app_support_dir()); }

// Preference runs from the default model to any other valid folder in the store, then the legacy
// one. Directory order is unspecified, so with several custom folders the one chosen may vary.
std::optional<ResolvedModel> resolve_model_dir_with_id(const fs::path& data_dir) {
  if (auto dir = resolve_default_model_dir(data_dir)) return ResolvedModel{*dir, std::string(kDefaultModelId)};

  std::error_code ec;
  fs::directory_iterator it(data_dir / kModelsFolderName, ec);
  // A missing or unreadable models folder merely skips the scan; the legacy candidates are still
  // tried.
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code kind_ec;
      if (it->is_directory(kind_ec) && is_valid_any_model_dir(it->path())) {
        return ResolvedModel{it->path(), std::string(kCustomModelId)};
      }
    }
  }

  for (const fs::path& dir : model_candidate_dirs(kLegacyModelId, data_dir)) {
    if (is_legacy_q4_complete(dir)) return ResolvedModel{dir, std::string(kLegacyModelId)};
  }
  return std::nullopt;
}

}  // namespace quorvel::app::model_manager
