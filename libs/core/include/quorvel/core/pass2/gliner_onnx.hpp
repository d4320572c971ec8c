// The span-labelling engine: a GLiNER-style model scores every run of up to
// 12 words against free-text labels ("person", "organization", ...).
//
//   auto engine = GlinerOnnxEngine::from_dir(model_dir, Pass2Config::default_config());
//   auto found = (*engine)->detect_with_pack(text, today, &pack);
//
// The model folder holds "tokenizer.json" and one of "onnx/model_q8w.onnx",
// "model_q8w.onnx", "onnx/model.onnx", "model.onnx". Texts of more than 140
// words are read in windows of 140 words, 110 apart; findings in the shared
// words may come twice (the merger settles them). The school pack replaces
// the labels by its own. The prompt uses fixed token ids (1 opens, 250103
// before each label, 250104 before the text, 2 closes, 3 for a word the
// tokenizer turns into nothing), which the model's vocabulary must share.
#pragma once

#include <quorvel/core/pass2/engine.hpp>

#include <filesystem>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::core::pass2 {

class GlinerOnnxEngine final : public NeuralPiiEngine {
 public:
  struct Word {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string_view text;
  };

  static std::expected<std::unique_ptr<GlinerOnnxEngine>, Pass2Error> from_dir(const std::filesystem::path& dir,
                                                                               const Pass2Config& config);
  ~GlinerOnnxEngine() override;

  NeuralCandidates detect(std::string_view text, const CalendarDate& reference_date) const override;
  NeuralCandidates detect_with_pack(std::string_view text, const CalendarDate& reference_date,
                                    const packs::MergedPackConfig* pack) const override;

  NeuralCandidates detect_with_labels(std::string_view text, const CalendarDate& reference_date,
                                      const std::vector<std::string>& labels, float threshold) const;
  // One window of words of `text`.
  NeuralCandidates detect_word_chunk(std::string_view text, std::span<const Word> words,
                                     const CalendarDate& reference_date, const std::vector<std::string>& labels,
                                     float threshold) const;

  static const std::vector<std::string>& default_labels();

  struct Impl;

 private:
  explicit GlinerOnnxEngine(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

namespace gliner_onnx {

std::optional<CalendarDate> parse_loose_date(std::string_view text);

// [start, end) word ranges of the windows over `word_count` words.
std::vector<std::pair<std::size_t, std::size_t>> word_windows(std::size_t word_count);

}  // namespace gliner_onnx
}  // namespace quorvel::core::pass2
