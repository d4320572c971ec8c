// Model preparation: turns the files a model hub publishes for a BERT (or
// DistilBERT) token classifier (config.json, vocab.txt, tokenizer_config.json and the weights
// as model.safetensors) into the three files the neural engine loads
// (config.json, tokenizer.json, model.onnx), on the user's machine.
//
//   modelprep::LabelMap map = {{"PER", "PERSON_NAME"}, {"ORG", "COMPANY_NAME"}, {"LOC", "CITY"}};
//   auto done = modelprep::prepare_bert_token_classifier(folder / "hub", folder, map);
//   if (!done) show(done.error());   // a text naming the file and what is wrong
//
// What each output is:
// - config.json: the hub's config with every label of `id2label` (and
//   `label2id`) renamed through the label map. The map renames the entity
//   type after a "B-" / "I-" prefix, or a bare label; a type the map does not
//   name stays as it is (the decoder then drops it).
// - tokenizer.json: a WordPiece tokenizer in the Hugging Face format, built
//   from vocab.txt (one token a line, its id the line number) and
//   tokenizer_config.json (`do_lower_case`, `max_len`): BertNormalizer,
//   BertPreTokenizer, "[CLS] $A [SEP]", truncation at the model's positions.
// - model.onnx: the BERT encoder and its classifier as an ONNX graph
//   (opset 17: Gemm, LayerNormalization, Erf-based GELU, attention with the
//   mask as an additive bias), inputs `input_ids` and `attention_mask`
//   (int64 [batch, seq]), output `logits` (float [batch, seq, labels]). Its
//   weights are not copied: every weight is ONNX external data pointing at
//   its bytes inside the safetensors file (location relative to model.onnx),
//   so the graph file is a few hundred kilobytes.
//
// Every output is a pure function of the inputs (same bytes in, same bytes
// out), so a table can pin the digests of the prepared files too. Files are
// written as "<name>.part" and renamed, so a failed run leaves no half file
// under a final name.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::modelprep {

// Entity type of the model -> entity type of the decoder ("PER" -> "PERSON_NAME").
using LabelMap = std::map<std::string, std::string, std::less<>>;

// --- safetensors ----------------------------------------------------------------

struct TensorEntry {
  std::string name;
  std::string dtype;                  // "F32", "F16", ...
  std::vector<std::int64_t> shape;
  std::uint64_t file_offset = 0;      // of the first byte, from the start of the file
  std::uint64_t byte_length = 0;
};

struct SafetensorsIndex {
  std::uint64_t file_size = 0;
  std::vector<TensorEntry> tensors;   // in the header's order
  // The entry of that name, or null.
  [[nodiscard]] const TensorEntry* find(std::string_view name) const noexcept;
};

// Reads only the header of a safetensors file. Refuses a header longer than
// 100 MB, offsets outside the file, and a byte length that does not match
// the dtype and shape.
std::expected<SafetensorsIndex, std::string> read_safetensors_index(const std::filesystem::path& file);

// --- the pieces ------------------------------------------------------------------

struct BertShape {
  bool distilbert = false;            // DistilBertForTokenClassification (no token types, its own names)
  std::int64_t hidden = 0;
  std::int64_t layers = 0;
  std::int64_t heads = 0;
  std::int64_t intermediate = 0;
  std::int64_t max_positions = 0;
  std::int64_t vocab = 0;
  std::int64_t labels = 0;
  float layer_norm_eps = 1e-12f;
};

// The architecture numbers of a hub config.json: a BertForTokenClassification
// with `hidden_act` "gelu", or a DistilBertForTokenClassification with
// `activation` "gelu".
std::expected<BertShape, std::string> read_bert_shape(std::string_view config_json);

// The engine's config.json from the hub's (see above).
std::expected<std::string, std::string> mapped_config_json(std::string_view hub_config_json, const LabelMap& map);

// The tokenizer.json text. `max_length` is the truncation length (the
// model's position table).
std::expected<std::string, std::string> bert_tokenizer_json(std::string_view vocab_txt,
                                                            std::string_view tokenizer_config_json,
                                                            std::int64_t max_length);

// The bytes of model.onnx for the shape and the weights of `index`, whose
// external data location is `weights_location` (relative to model.onnx).
// Every weight must be F32 of the shape the architecture needs.
std::expected<std::string, std::string> bert_token_classifier_onnx(const BertShape& shape,
                                                                   const SafetensorsIndex& index,
                                                                   std::string_view weights_location);

// --- all of it -------------------------------------------------------------------

// Reads hub_dir/{config.json, vocab.txt, tokenizer_config.json,
// model.safetensors} and writes out_dir/{config.json, tokenizer.json,
// model.onnx}. hub_dir must lie inside out_dir (the external data location
// is the relative path from out_dir).
std::expected<void, std::string> prepare_bert_token_classifier(const std::filesystem::path& hub_dir,
                                                               const std::filesystem::path& out_dir,
                                                               const LabelMap& map);

}  // namespace quorvel::modelprep
