// Loading a neural engine from a model folder: a folder with
// "gliner_config.json" gets the span-labelling engine, any other the
// token-classification engine.
//
//   auto engine = pass2::load_engine_auto(dir, Pass2Config::default_config());
//   if (!engine) show(engine.error().message());   // nothing is loaded
#pragma once

#include <quorvel/core/pass2/engine.hpp>

#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

namespace quorvel::core::pass2 {

// The model file names each engine looks for in a folder, in its order.
std::span<const std::string_view> token_model_file_names() noexcept;
std::span<const std::string_view> gliner_model_file_names() noexcept;

std::expected<std::unique_ptr<NeuralPiiEngine>, Pass2Error> load_engine_auto(const std::filesystem::path& dir,
                                                                             const Pass2Config& config);

}  // namespace quorvel::core::pass2
