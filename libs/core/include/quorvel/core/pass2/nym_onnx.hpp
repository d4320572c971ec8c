// The default neural engine: a transformer token classifier (BIO labels
// such as "B-SURNAME") run through ONNX Runtime.
//
//   auto engine = NymOnnxEngine::from_dir(model_dir, Pass2Config::default_config());
//   if (!engine) report(engine.error().message());
//   auto found = (*engine)->detect_with_pack(text, today, &pack);
//
// The model folder holds "tokenizer.json", "config.json" (its "id2label"
// names the labels) and one of the model files listed in nym_onnx.cpp.
// Long texts are cut into pieces of at most `max_chunk_bytes`, preferring a
// blank line, then a line end, then white space; a piece whose encoding
// would pass the tokenizer's own length limit is cut smaller, so no token is
// ever dropped by truncation. Each piece is one model run under the
// engine's lock; a run that ended abnormally poisons the lock for good.
#pragma once

#include <quorvel/core/pass2/engine.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::core::pass2 {

class NymOnnxEngine final : public NeuralPiiEngine {
 public:
  static std::expected<std::unique_ptr<NymOnnxEngine>, Pass2Error> from_dir(const std::filesystem::path& dir,
                                                                            const Pass2Config& config);
  ~NymOnnxEngine() override;

  NeuralCandidates detect(std::string_view text, const CalendarDate& reference_date) const override;
  NeuralCandidates detect_with_pack(std::string_view text, const CalendarDate& reference_date,
                                    const packs::MergedPackConfig* pack) const override;

  // One piece at byte `offset` of the whole text; offsets of the result are
  // offsets into the whole text.
  NeuralCandidates detect_chunk(std::string_view piece, std::uint64_t offset,
                                const CalendarDate& reference_date) const;

  // Label names by id, from config.json ("O" where an id is not named).
  const std::vector<std::string>& labels() const noexcept;

  struct Impl;

 private:
  explicit NymOnnxEngine(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

namespace nym_onnx {

// "%d/%m/%Y", "%d-%m-%Y", "%d.%m.%Y" or "%Y-%m-%d" over the whole trimmed text.
std::optional<CalendarDate> parse_loose_date(std::string_view text);

// Where `detect` cuts a text of `max_chunk_bytes` pieces: [start, end) byte
// ranges that touch, cover the text and end on character boundaries.
std::vector<std::pair<std::uint64_t, std::uint64_t>> split_into_pieces(std::string_view text,
                                                                       std::uint64_t max_chunk_bytes);

// Values below this are taken as this: a piece must hold at least a word.
inline constexpr std::uint64_t kMinChunkBytes = 64;

}  // namespace nym_onnx
}  // namespace quorvel::core::pass2
