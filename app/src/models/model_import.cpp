#include <quorvel/app/model_manager.hpp>

#include "sha256.hpp"

#include <quorvel/text/utf8.hpp>

#include <quorvel/base/file.hpp>

#include <algorithm>
#include <memory>
#include <span>
#include <system_error>

namespace quorvel::app::model_manager {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadPiece = std::size_t{1} << 20;

bool table_has_digests(const std::vector<ModelArtifact>& artifacts) {
  return std::ranges::none_of(artifacts, [](const ModelArtifact& a) { return a.sha256.empty(); });
}

// True when `inner` is `outer` or lies below it (both canonical).
bool is_within(const fs::path& inner, const fs::path& outer) {
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
}

}  // namespace

std::expected<std::string, std::string> sha256_file(const fs::path& path) {
  auto fail = [&](const FileReadError& why) -> std::expected<std::string, std::string> {
    return std::unexpected("Failed to read " + path.string() + ": " + why.message());
  };
  // Only a regular file: a FIFO under a model file's name would block.
  auto file = open_regular_file(path);
  if (!file) return fail(file.error());

  // Streamed in large pieces rather than read whole: model files are
  // hundreds of megabytes.
  Sha256 digest;
  std::unique_ptr<char[]> buffer(new char[kReadPiece]);
  for (;;) {
    auto n = read_some(file->fd, std::span<char>(buffer.get(), kReadPiece));
    if (!n) return fail(n.error());
    if (*n == 0) break;
    digest.update(buffer.get(), *n);
  }
  return digest.hex_digest();
}

std::expected<void, std::string> verify_nym_int8_checksums(const fs::path& folder) {
  return verify_nym_int8_checksums(folder, default_model_artifacts());
}

std::expected<void, std::string> verify_nym_int8_checksums(const fs::path& folder,
                                                           const std::vector<ModelArtifact>& artifacts) {
  for (const ModelArtifact& artifact : artifacts) {
    const fs::path file = folder / artifact.file_name;
    std::error_code ec;
    if (fs::status(file, ec).type() == fs::file_type::not_found || ec) {
      return std::unexpected("Missing model file: " + artifact.file_name);
    }
    auto digest = sha256_file(file);
    if (!digest) return std::unexpected(digest.error());
    if (*digest != artifact.sha256) {
      return std::unexpected("SHA-256 mismatch for " + artifact.file_name + ": expected " + artifact.sha256 +
                             ", got " + *digest);
    }
  }
  return {};
}

std::expected<void, std::string> verify_if_default_model(const fs::path& folder) {
  const std::vector<ModelArtifact>& artifacts = default_model_artifacts();
  if (!is_model_complete(folder, artifacts) || !table_has_digests(artifacts)) return {};
  return verify_nym_int8_checksums(folder, artifacts);
}

std::expected<fs::path, std::string> import_local_model_folder_to(const fs::path& selected, const fs::path& root,
                                                                  bool verify) {
  return import_local_model_folder_to(selected, root, verify, default_model_artifacts());
}

std::expected<fs::path, std::string> import_local_model_folder_to(const fs::path& selected, const fs::path& root,
                                                                  bool verify,
                                                                  const std::vector<ModelArtifact>& artifacts) {
  std::error_code ec;
  if (!fs::is_directory(selected, ec)) return std::unexpected(std::string("Selected path is not a directory"));
  if (!is_valid_any_model_dir(selected)) {
    return std::unexpected(
        std::string("Folder must contain tokenizer.json, config.json (or gliner_config.json), and a model file the "
                    "engine loads (model.onnx, onnx/model.onnx, model_int8.onnx, model_q4.onnx, model_fp16.onnx, "
                    "model_q8w.onnx)"));
  }
  // Only a table with digests can vouch for a folder that looks like the
  // default model; without them it is checked like any other folder (not at all).
  if (verify && is_model_complete(selected, artifacts) && table_has_digests(artifacts)) {
    if (auto checked = verify_nym_int8_checksums(selected, artifacts); !checked) {
      return std::unexpected(checked.error());
    }
  }

  fs::path name = selected.filename();
  if (name.empty()) name = selected.parent_path().filename();  // "models/my-model/"
  if (name.empty() || name == "." || name == ".." || !text::is_valid_utf8(name.native())) {
    name = std::string(kDefaultModelId);
  }
  const fs::path destination = root / name;

  // Copying a folder onto itself would overwrite each file with itself, and
  // into itself would copy without end.
  const fs::path source_real = fs::canonical(selected, ec);
  if (ec) return std::unexpected(ec.message());
  const fs::path destination_real = fs::weakly_canonical(destination, ec);
  if (ec) return std::unexpected(ec.message());
  if (destination_real == source_real) {
    return std::unexpected(std::string("Selected folder is already in the model store"));
  }
  if (is_within(destination_real, source_real)) {
    return std::unexpected(std::string("Selected folder contains the model store; pick the model folder itself"));
  }

  if (auto copied = copy_dir_recursive(selected, destination); !copied) return std::unexpected(copied.error());
  return destination;
}

namespace {

// `root` is the canonical form of the folder the user chose: a link is
// followed only to a file inside it.
std::expected<void, std::string> copy_tree(const fs::path& source, const fs::path& destination, const fs::path& root) {
  std::error_code ec;
  fs::create_directories(destination, ec);
  if (ec) return std::unexpected(ec.message());
  fs::directory_iterator it(source, ec);
  if (ec) return std::unexpected(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(ec.message());
    const fs::directory_entry& entry = *it;
    const fs::path target = destination / entry.path().filename();
    const fs::file_status own = entry.symlink_status(ec);
    if (ec) return std::unexpected(ec.message());
    if (fs::is_symlink(own)) {
      // A link to a folder may lead anywhere (or back into this tree); a
      // link to a file outside the chosen folder would copy whatever it
      // names (notes.txt -> ../../outside/secret.txt) into the store.
      std::error_code target_ec;
      if (fs::is_directory(entry.path(), target_ec)) continue;
      const fs::path target_real = fs::canonical(entry.path(), target_ec);
      if (!target_ec && !is_within(target_real, root)) continue;
    } else if (fs::is_directory(own)) {
      if (auto copied = copy_tree(entry.path(), target, root); !copied) return copied;
      continue;
    }
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(ec.message());
  }
  return {};
}

}  // namespace

std::expected<void, std::string> copy_dir_recursive(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  const fs::path root = fs::canonical(source, ec);
  if (ec) return std::unexpected(ec.message());
  return copy_tree(source, destination, root);
}

}  // namespace quorvel::app::model_manager
