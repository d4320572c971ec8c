/*
 * Asks the file system through error codes, then opens tokenizer, environment and session in a
 * chain that stops at the first failure, so a caller gets a complete LoadedModel or one error.
 */
#include "pass2/model_folder.hpp"

#include <quorvel/base/file.hpp>

#include <system_error>
#include <utility>

namespace quorvel::core::pass2 {

bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  // This overload reports through ec instead of throwing; a path that cannot be examined counts as
  // absent.
  return std::filesystem::exists(path, ec);
}

std::optional<std::filesystem::path> first_present(const std::filesystem::path& dir,
                                                   std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    // The order of names is the order of preference, and later names are not looked at.
    if (path_exists(dir / name)) return dir / name;
  }
  return std::nullopt;
}

std::expected<LoadedModel, Pass2Error> load_model(const std::filesystem::path& tokenizer_path,
                                                  const std::filesystem::path& model, const Pass2Config& config) {
  auto tok = tokenizer::Tokenizer::from_file(tokenizer_path);
  if (!tok) return std::unexpected(Pass2Error::tokenizer(tok.error().message()));
  // ONNX Runtime opens the model by its name and would wait on a FIFO
  // without end: only a regular file is handed to it.
  if (auto file = open_regular_file(model); !file) {
    return std::unexpected(Pass2Error::onnx_runtime("cannot read " + model.string() + ": " + file.error().message()));
  }
  // Must come before build_onnx_session, which calls the runtime through the API table that this
  // step sets up.
  auto env = shared_ort_env();
  if (!env) return std::unexpected(Pass2Error::onnx_runtime(env.error()));
  auto session = build_onnx_session(*env, model, config);
  if (!session) return std::unexpected(session.error());
  return LoadedModel{std::move(*tok), std::move(*env), std::move(*session)};
}

}  // namespace quorvel::core::pass2
