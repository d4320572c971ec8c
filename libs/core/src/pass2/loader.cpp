#include <quorvel/core/pass2/loader.hpp>

#include <quorvel/core/pass2/gliner_onnx.hpp>
#include <quorvel/core/pass2/nym_onnx.hpp>

#include <system_error>

namespace quorvel::core::pass2 {

std::expected<std::unique_ptr<NeuralPiiEngine>, Pass2Error> load_engine_auto(const std::filesystem::path& dir,
                                                                             const Pass2Config& config) {
  // Anything at that path, a folder too, chooses the span labeller; a path
  // whose metadata cannot be read does not.
  std::error_code ec;
  const auto status = std::filesystem::status(dir / "gliner_config.json", ec);
  if (!ec && std::filesystem::exists(status)) {
    auto engine = GlinerOnnxEngine::from_dir(dir, config);
    if (!engine) return std::unexpected(std::move(engine.error()));
    return std::unique_ptr<NeuralPiiEngine>(std::move(*engine));
  }
  auto engine = NymOnnxEngine::from_dir(dir, config);
  if (!engine) return std::unexpected(std::move(engine.error()));
  return std::unique_ptr<NeuralPiiEngine>(std::move(*engine));
}

}  // namespace quorvel::core::pass2
