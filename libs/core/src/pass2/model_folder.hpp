// Loading a model folder, as both engines do it: find the files by their
// usual names, then open the tokenizer and an ONNX Runtime session.
//
//   auto model = first_present(dir, kModelFiles);         // the first name that is there
//   auto loaded = load_model(dir / "tokenizer.json", *model, config);
//   // loaded->tokenizer, loaded->env, loaded->session
#pragma once

#include "pass2/ort_session.hpp"

#include <expected>
#include <quorvel/core/pass2/engine.hpp>
#include <quorvel/tokenizer/tokenizer.hpp>

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace quorvel::core::pass2 {

// Something is there (a folder counts); links are followed.
bool path_exists(const std::filesystem::path& path);

// dir / the first of `names` that exists.
std::optional<std::filesystem::path> first_present(const std::filesystem::path& dir,
                                                   std::span<const std::string_view> names);

struct LoadedModel {
  tokenizer::Tokenizer tokenizer;
  SharedOrtEnv env;
  OrtSessionHandle session;
};

// The tokenizer, the process's environment and a session over `model`, in
// that order: the first failure is the one reported.
std::expected<LoadedModel, Pass2Error> load_model(const std::filesystem::path& tokenizer_path,
                                                  const std::filesystem::path& model, const Pass2Config& config);

}  // namespace quorvel::core::pass2
