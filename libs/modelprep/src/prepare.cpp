/*
 * Turns the hub files of a BERT token classifier into a folder holding config.json, tokenizer.json
 * and model.onnx. The inputs are read and converted in memory before the output folder is touched,
 * so bad input leaves no half-made result. The weights are indexed but not copied; the graph
 * builder gets their path relative to the output folder. The first failing step ends the run with
 * its error text.
 */
#include <quorvel/modelprep/modelprep.hpp>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace quorvel::modelprep {
namespace fs = std::filesystem;
namespace {

std::string os_error(int code) { return std::generic_category().message(code); }

// The result of fclose is dropped here, so write_file has to flush first to learn of a failed
// write.
struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// A small text file whole (the hub's config, vocabulary and tokenizer config).
std::expected<std::string, std::string> read_text(const fs::path& path) {
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
  if (!in) return std::unexpected("cannot read " + path.filename().string() + ": " + os_error(errno));
  std::string text;
  char buffer[65536];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, in.get())) {
    text.append(buffer, got);
    // Checked after the append, so at most one buffer beyond 64 MiB is held.
    if (text.size() > (std::size_t{64} << 20)) return std::unexpected(path.filename().string() + " is too large");
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (std::ferror(in.get())) return std::unexpected("cannot read " + path.filename().string() + ": " + os_error(errno));
  return text;
}

// Written as "<name>.part", flushed, then renamed over `path`.
std::expected<void, std::string> write_file(const fs::path& path, std::string_view bytes) {
  const fs::path part = path.string() + ".part";
  {
    // The inner scope closes the stream before the rename below.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(part.c_str(), "wb"));
    if (!out) return std::unexpected("cannot write " + path.filename().string() + ": " + os_error(errno));
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() || std::fflush(out.get()) != 0) {
      // Closing and removing can overwrite errno, so the cause is saved first.
      const int code = errno;
      out.reset();
      std::error_code ignored;
      fs::remove(part, ignored);
      return std::unexpected("cannot write " + path.filename().string() + ": " + os_error(code));
    }
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return std::unexpected("cannot write " + path.filename().string() + ": " + ec.message());
  }
  return {};
}

}  // namespace

std::expected<void, std::string> prepare_bert_token_classifier(const fs::path& hub_dir, const fs::path& out_dir,
                                                               const LabelMap& map) {
  std::error_code ec;
  const fs::path weights = hub_dir / "model.safetensors";
  // fs::relative resolves symbolic links before it compares, so a link leading out of out_dir is
  // refused as well. With out_dir /m, hub folder /m/hub gives hub/model.safetensors, while /other
  // gives a path starting with two dots. The emptiness test must come before begin() is
  // dereferenced.
  const fs::path relative = fs::relative(weights, out_dir, ec);
  if (ec || relative.empty() || relative.is_absolute() || *relative.begin() == "..") {
    return std::unexpected(std::string("the hub files must lie inside the model folder"));
  }

  auto config = read_text(hub_dir / "config.json");
  if (!config) return std::unexpected(config.error());
  auto vocab = read_text(hub_dir / "vocab.txt");
  if (!vocab) return std::unexpected(vocab.error());
  auto tokenizer_config = read_text(hub_dir / "tokenizer_config.json");
  if (!tokenizer_config) return std::unexpected(tokenizer_config.error());

  auto shape = read_bert_shape(*config);
  if (!shape) return std::unexpected(shape.error());
  auto index = read_safetensors_index(weights);
  if (!index) return std::unexpected(index.error());

  auto engine_config = mapped_config_json(*config, map);
  if (!engine_config) return std::unexpected(engine_config.error());
  auto tokenizer = bert_tokenizer_json(*vocab, *tokenizer_config, shape->max_positions);
  if (!tokenizer) return std::unexpected(tokenizer.error());
  // ONNX looks up external data relative to the model's own folder and with forward slashes, hence
  // generic_string().
  auto graph = bert_token_classifier_onnx(*shape, *index, relative.generic_string());
  if (!graph) return std::unexpected(graph.error());

  fs::create_directories(out_dir, ec);
  if (ec) return std::unexpected("cannot create the model folder: " + ec.message());
  // The graph last: the engine looks for it first, and without it the
  // folder is not a model.
  if (auto w = write_file(out_dir / "config.json", *engine_config); !w) return w;
  if (auto w = write_file(out_dir / "tokenizer.json", *tokenizer); !w) return w;
  return write_file(out_dir / "model.onnx", *graph);
}

}  // namespace quorvel::modelprep
