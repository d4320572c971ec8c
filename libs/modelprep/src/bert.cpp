// The three outputs of a BERT token classifier: config.json, tokenizer.json
// and model.onnx (see the header for what each holds).
#include <quorvel/modelprep/modelprep.hpp>

#include "onnx_writer.hpp"

#include <quorvel/base/json.hpp>

#include <cmath>
#include <string>

namespace quorvel::modelprep {
namespace {

// The caller's name for the text starts each error, so a message tells which input was bad.
// Callers may use find and items on the result because arrays and bare values are refused here.
std::expected<Json, std::string> parse_object(std::string_view text, std::string_view what) {
  auto doc = parse_json_strict(text);
  if (!doc) return std::unexpected(std::string(what) + " is not valid JSON (" + doc.error() + ")");
  if (!doc->is_object()) return std::unexpected(std::string(what) + " is not a JSON object");
  return std::move(*doc);
}

// Accepts 1 to 2^31 inclusive. A missing key, 0, -1, 12.0 and "12" all give the same error,
// because JSON numbers with a sign or a fraction are not parsed as unsigned. Later divisions rely
// on the result never being 0.
std::expected<std::int64_t, std::string> positive(const Json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() == 0 ||
      it->get<std::uint64_t>() > (std::uint64_t{1} << 31)) {
    return std::unexpected(std::string("config.json: `") + key + "` must be a positive integer");
  }
  return static_cast<std::int64_t>(it->get<std::uint64_t>());
}

// "B-PER" -> "B-PERSON_NAME"; "PER" -> "PERSON_NAME"; an unmapped type as it is.
std::string map_label(const std::string& label, const LabelMap& map) {
  // Both views point into label, so nothing is copied until the result is built. With LOC mapped
  // to CITY, "I-LOC" splits into "I-" and "LOC" and comes back as "I-CITY". A label that is just
  // "B-" is too short to split and is looked up whole.
  std::string_view prefix;
  std::string_view type = label;
  if (label.size() > 2 && (label.starts_with("B-") || label.starts_with("I-"))) {
    prefix = std::string_view(label).substr(0, 2);
    type.remove_prefix(2);
  }
  auto it = map.find(type);
  if (it == map.end()) return label;
  return std::string(prefix) + it->second;
}

}  // namespace

// Checks the architecture first, then the sizes, and returns the first problem found. The graph
// builder has no switch for another activation or position scheme, so a config that asks for one
// is refused here rather than turned into a graph that computes something else.
std::expected<BertShape, std::string> read_bert_shape(std::string_view config_json) {
  auto doc = parse_object(config_json, "config.json");
  if (!doc) return std::unexpected(doc.error());
  const std::string type = doc->value("model_type", std::string());
  if (type != "bert" && type != "distilbert") {
    return std::unexpected(std::string("config.json: `model_type` is neither \"bert\" nor \"distilbert\""));
  }
  BertShape s;
  s.distilbert = type == "distilbert";
  const char* activation = s.distilbert ? "activation" : "hidden_act";
  if (doc->value(activation, std::string()) != "gelu") {
    return std::unexpected(std::string("config.json: `") + activation + "` is not \"gelu\"");
  }
  // A config without this key passes and is treated as absolute.
  if (auto pe = doc->find("position_embedding_type"); pe != doc->end() && *pe != "absolute") {
    return std::unexpected(std::string("config.json: only absolute position embeddings are supported"));
  }
  if (s.distilbert && doc->value("sinusoidal_pos_embds", false)) {
    return std::unexpected(std::string("config.json: sinusoidal position embeddings are not supported"));
  }
  using Key = std::pair<const char*, std::int64_t*>;
  // The two architectures name the same numbers differently. Each pair ties a config key to the
  // field of s it fills, so one loop below reads either kind.
  const std::vector<Key> keys =
      s.distilbert ? std::vector<Key>{{"dim", &s.hidden}, {"n_layers", &s.layers}, {"n_heads", &s.heads},
                                      {"hidden_dim", &s.intermediate}, {"max_position_embeddings", &s.max_positions},
                                      {"vocab_size", &s.vocab}}
                   : std::vector<Key>{{"hidden_size", &s.hidden}, {"num_hidden_layers", &s.layers},
                                      {"num_attention_heads", &s.heads}, {"intermediate_size", &s.intermediate},
                                      {"max_position_embeddings", &s.max_positions}, {"vocab_size", &s.vocab}};
  for (auto [key, out] : keys) {
    auto v = positive(*doc, key);
    if (!v) return std::unexpected(v.error());
    *out = *v;
  }
  // Each head gets hidden / heads values, for example 768 / 12 = 64. A remainder would make the
  // reshape into heads lose values.
  if (s.hidden % s.heads != 0) {
    return std::unexpected(std::string("config.json: the hidden size is not a multiple of the attention heads"));
  }
  auto labels = doc->find("id2label");
  if (labels == doc->end() || !labels->is_object() || labels->empty()) {
    return std::unexpected(std::string("config.json: `id2label` is missing"));
  }
  // The number of labels becomes the width of the logits. The classifier weight must have exactly
  // this many rows, so a config that disagrees with the weights fails when the graph is built.
  s.labels = static_cast<std::int64_t>(labels->size());
  // DistilBERT's layer norms are built with 1e-12 and its config names none.
  if (auto eps = doc->find("layer_norm_eps"); eps != doc->end()) {
    if (!eps->is_number()) return std::unexpected(std::string("config.json: `layer_norm_eps` is not a number"));
    s.layer_norm_eps = eps->get<float>();
  }
  return s;
}

// Builds both label tables anew from id2label, so the hub's own label2id is ignored and replaced.
// Other keys of the config are kept.
std::expected<std::string, std::string> mapped_config_json(std::string_view hub_config_json, const LabelMap& map) {
  auto doc = parse_object(hub_config_json, "config.json");
  if (!doc) return std::unexpected(doc.error());
  auto labels = doc->find("id2label");
  if (labels == doc->end() || !labels->is_object() || labels->empty()) {
    return std::unexpected(std::string("config.json: `id2label` is missing"));
  }
  Json id2label = Json::object();
  Json label2id = Json::object();
  for (const auto& [id, value] : labels->items()) {
    if (!value.is_string()) return std::unexpected("config.json: label " + id + " is not a text");
    const std::string mapped = map_label(value.get<std::string>(), map);
    // Ids are kept as they are, since they are the positions in the model's logits; only the text
    // changes.
    id2label[id] = mapped;
    try {
      // If the map gives two ids the same label, id2label keeps both, while label2id keeps the id
      // visited last. stoll throws for a key that does not start with a number or does not fit,
      // and the handler turns that into an error result.
      label2id[mapped] = std::stoll(id);
    } catch (const std::exception&) {
      return std::unexpected("config.json: label id " + id + " is not a number");
    }
  }
  (*doc)["id2label"] = std::move(id2label);
  (*doc)["label2id"] = std::move(label2id);
  return doc->dump(2) + "\n";
}

// Parses the vocabulary into token ids, checks the special tokens the output refers to, then
// writes the JSON section by section. max_length comes in as the model's limit and the tokenizer
// config may only lower it.
std::expected<std::string, std::string> bert_tokenizer_json(std::string_view vocab_txt,
                                                            std::string_view tokenizer_config_json,
                                                            std::int64_t max_length) {
  auto config = parse_object(tokenizer_config_json, "tokenizer_config.json");
  if (!config) return std::unexpected(config.error());
  bool lowercase = true;  // the BERT tokenizer's default
  if (auto it = config->find("do_lower_case"); it != config->end()) {
    if (!it->is_boolean()) return std::unexpected(std::string("tokenizer_config.json: `do_lower_case` is not true or false"));
    lowercase = it->get<bool>();
  }
  // model_max_length is preferred and max_len is read only when the first is absent or not an
  // unsigned integer, as with a huge placeholder such as 1e30. With a limit of 512, a configured
  // 128 gives 128 and a configured 1024 stays at 512.
  if (auto it = config->find("model_max_length"); it != config->end() && it->is_number_unsigned()) {
    max_length = std::min<std::int64_t>(max_length, static_cast<std::int64_t>(it->get<std::uint64_t>()));
  } else if (auto ml = config->find("max_len"); ml != config->end() && ml->is_number_unsigned()) {
    max_length = std::min<std::int64_t>(max_length, static_cast<std::int64_t>(ml->get<std::uint64_t>()));
  }

  // One token a line, its id the line number (a later line of the same
  // token wins, as the reference reader does).
  Json vocab = Json::object();
  // Holds each distinct token once, in order of first appearance; the ids live in vocab.
  std::vector<std::string> order;
  std::int64_t id = 0;
  // The id advances for every line, blank ones included, because ids must match the rows of the
  // embedding table. A final newline adds no token: "a\nb\n" gives a = 0 and b = 1.
  for (std::size_t start = 0; start < vocab_txt.size(); ++id) {
    std::size_t end = vocab_txt.find('\n', start);
    if (end == std::string_view::npos) end = vocab_txt.size();
    std::string token(vocab_txt.substr(start, end - start));
    start = end + 1;
    // The test must come before the assignment below, which would make every token look already
    // known. For the lines x, y, x the order is x, y, while x ends with id 2.
    if (!vocab.contains(token)) order.push_back(token);
    vocab[token] = id;
  }
  if (order.empty()) return std::unexpected(std::string("vocab.txt is empty"));
  // In id order, so that the file reads like the reference's.
  Json ordered_vocab = Json::object();
  // The pointers refer to strings inside order, which must not grow from here on. No two tokens
  // share an id, so the sort is decided by the id alone.
  std::vector<std::pair<std::int64_t, const std::string*>> by_id;
  for (const std::string& t : order) by_id.emplace_back(vocab[t].get<std::int64_t>(), &t);
  std::ranges::sort(by_id);

  const auto special_id = [&](std::string_view token) -> std::optional<std::int64_t> {
    auto it = vocab.find(std::string(token));
    if (it == vocab.end()) return std::nullopt;
    return it->get<std::int64_t>();
  };
  // The model section names [UNK] and the template names [CLS] and [SEP], so the tokenizer cannot
  // be written without them. [PAD] and [MASK] are optional and are skipped below when absent. This
  // check also guarantees that the later lookups of [CLS] and [SEP] hold a value.
  for (std::string_view required : {"[UNK]", "[CLS]", "[SEP]"}) {
    if (!special_id(required)) return std::unexpected("vocab.txt has no " + std::string(required));
  }

  // nlohmann's object keeps keys sorted; the file is written by hand so that
  // the sections and the vocabulary keep their usual order.
  auto quoted = [](std::string_view s) { return dump_json(Json(std::string(s))); };
  std::string out = "{\n  \"version\": \"1.0\",\n";
  out += "  \"truncation\": {\"direction\": \"Right\", \"max_length\": " + std::to_string(max_length) +
         ", \"strategy\": \"LongestFirst\", \"stride\": 0},\n";
  out += "  \"padding\": null,\n  \"added_tokens\": [";
  bool first = true;
  for (std::string_view special : {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]"}) {
    auto sid = special_id(special);
    if (!sid) continue;
    out += first ? "\n" : ",\n";
    first = false;
    out += "    {\"id\": " + std::to_string(*sid) + ", \"content\": " + quoted(special) +
           ", \"single_word\": false, \"lstrip\": false, \"rstrip\": false, \"normalized\": false, \"special\": true}";
  }
  out += "\n  ],\n";
  // A null strip_accents makes the normalizer follow the lowercase setting: accents are removed
  // when lowercasing and kept otherwise.
  out += std::string("  \"normalizer\": {\"type\": \"BertNormalizer\", \"clean_text\": true, \"handle_chinese_chars\": "
                     "true, \"strip_accents\": null, \"lowercase\": ") +
         (lowercase ? "true" : "false") + "},\n";
  out += "  \"pre_tokenizer\": {\"type\": \"BertPreTokenizer\"},\n";
  // The ids come from this vocabulary and are not fixed numbers, so the template stays in step
  // with whatever lines the special tokens are on.
  const std::string cls = std::to_string(*special_id("[CLS]"));
  const std::string sep = std::to_string(*special_id("[SEP]"));
  // The pair template marks the second text with type 1, but the graph has no token type input and
  // adds type 0 everywhere, so it matches only the single form.
  out += "  \"post_processor\": {\"type\": \"TemplateProcessing\",\n"
         "    \"single\": [{\"SpecialToken\": {\"id\": \"[CLS]\", \"type_id\": 0}}, {\"Sequence\": {\"id\": \"A\", "
         "\"type_id\": 0}}, {\"SpecialToken\": {\"id\": \"[SEP]\", \"type_id\": 0}}],\n"
         "    \"pair\": [{\"SpecialToken\": {\"id\": \"[CLS]\", \"type_id\": 0}}, {\"Sequence\": {\"id\": \"A\", "
         "\"type_id\": 0}}, {\"SpecialToken\": {\"id\": \"[SEP]\", \"type_id\": 0}}, {\"Sequence\": {\"id\": \"B\", "
         "\"type_id\": 1}}, {\"SpecialToken\": {\"id\": \"[SEP]\", \"type_id\": 1}}],\n"
         "    \"special_tokens\": {\"[CLS]\": {\"id\": \"[CLS]\", \"ids\": [" +
         cls + "], \"tokens\": [\"[CLS]\"]}, \"[SEP]\": {\"id\": \"[SEP]\", \"ids\": [" + sep +
         "], \"tokens\": [\"[SEP]\"]}}},\n";
  out += "  \"decoder\": {\"type\": \"WordPiece\", \"prefix\": \"##\", \"cleanup\": true},\n";
  out += "  \"model\": {\"type\": \"WordPiece\", \"unk_token\": \"[UNK]\", \"continuing_subword_prefix\": \"##\", "
         "\"max_input_chars_per_word\": 100,\n    \"vocab\": {";
  first = true;
  // Ids may have gaps where a repeated token gave up its earlier line; they are written as they
  // are, not renumbered.
  for (const auto& [tid, token] : by_id) {
    out += first ? "\n      " : ",\n      ";
    first = false;
    out += quoted(*token) + ": " + std::to_string(tid);
  }
  out += "\n    }\n  }\n}\n";
  return out;
}

// --- the graph ----------------------------------------------------------------------

namespace {

// The tensor names of the two architectures (the graph is the same).
struct Names {
  std::string embeddings;  // "<embeddings>.word_embeddings.weight", ...
  std::string layer;       // "<layer>N."
  // Relative to one layer, without the ".weight" or ".bias" ending. The BERT query weight of layer
  // 0 is thus bert.encoder.layer.0.attention.self.query.weight.
  std::string query, key, value, attention_out, attention_norm, intermediate, output, output_norm;
  bool token_types;
};

// The values are matched to the fields by position, so both tables must follow the field order of
// Names.
const Names kBertNames{"bert.embeddings", "bert.encoder.layer.", "attention.self.query", "attention.self.key",
                       "attention.self.value", "attention.output.dense", "attention.output.LayerNorm",
                       "intermediate.dense", "output.dense", "output.LayerNorm", true};
const Names kDistilBertNames{"distilbert.embeddings", "distilbert.transformer.layer.", "attention.q_lin",
                             "attention.k_lin", "attention.v_lin", "attention.out_lin", "sa_layer_norm", "ffn.lin1",
                             "ffn.lin2", "output_layer_norm", false};

// Assembles the graph node by node. Nodes are linked only by the text names of their values, so a
// name given as an output must be spelled the same where it is used. A weight is registered under
// its safetensors name just before the nodes that read it. Any missing or misshapen weight ends
// the build with an error and the partly filled graph is dropped. Meant for one build call per
// object, since a second would add the same names again.
class BertGraphBuilder {
 public:
  BertGraphBuilder(const BertShape& shape, const SafetensorsIndex& index, std::string_view location)
      : s_(shape), n_(shape.distilbert ? kDistilBertNames : kBertNames), index_(index), location_(location),
        g_("bert_token_classification") {}

  // Hidden states travel as [B*S, H] because Gemm takes only matrices. The batch and sequence
  // sizes are recovered from the shape of input_ids where attention and the final output need
  // them.
  std::expected<std::string, std::string> build() {
    const std::int64_t H = s_.hidden;
    const std::int64_t heads = s_.heads;
    const std::int64_t dh = H / heads;
    g_.input("input_ids", onnx::ElemType::Int64, {"batch", "sequence"});
    g_.input("attention_mask", onnx::ElemType::Int64, {"batch", "sequence"});
    g_.output("logits", onnx::ElemType::Float, {"batch", "sequence", s_.labels});

    // Constants.
    g_.initializer_int64s("c_flat", {2}, {-1, H});
    // Appended to [B, S] to form the four-dimensional shape that splits H into heads.
    g_.initializer_int64s("c_heads", {2}, {heads, dh});
    g_.initializer_int64s("c_labels", {1}, {s_.labels});
    g_.initializer_int64s("c_one", {1}, {1});
    g_.initializer_int64s("c_axes12", {2}, {1, 2});
    g_.initializer_int64s("c_zero_scalar", {}, {0});
    g_.initializer_int64s("c_one_scalar", {}, {1});
    // The attention scale 1 / sqrt(dh), worked out once here: 64 values per head give 0.125.
    g_.initializer_floats("c_scale", {}, {1.0f / std::sqrt(static_cast<float>(dh))});
    g_.initializer_floats("c_one_f", {}, {1.0f});
    g_.initializer_floats("c_mask_min", {}, {-10000.0f});
    g_.initializer_floats("c_half", {}, {0.5f});
    g_.initializer_floats("c_inv_sqrt2", {}, {static_cast<float>(1.0 / std::sqrt(2.0))});

    // Shapes from the input: [B, S], then [B, S, heads, dh] and [B, S, labels].
    g_.node("Shape", {"input_ids"}, {"bs"});
    g_.node("Concat", {"bs", "c_heads"}, {"shape_heads"}, {onnx::attr_int("axis", 0)});
    g_.node("Concat", {"bs", "c_labels"}, {"shape_logits"}, {onnx::attr_int("axis", 0)});
    // The index is a scalar, so the result is a scalar too, which Range requires for its limit.
    g_.node("Gather", {"bs", "c_one_scalar"}, {"seq_len"}, {onnx::attr_int("axis", 0)});

    // Embeddings: word + position + token type 0, then LayerNorm; flattened to [B*S, H].
    const std::string word = n_.embeddings + ".word_embeddings.weight";
    const std::string position = n_.embeddings + ".position_embeddings.weight";
    if (auto r = weight(word, {s_.vocab, H}); !r) return std::unexpected(r.error());
    if (auto r = weight(position, {s_.max_positions, H}); !r) return std::unexpected(r.error());
    g_.node("Gather", {word, "input_ids"}, {"emb_word"}, {onnx::attr_int("axis", 0)});
    // Positions are 0 to S - 1 for every row of the batch. They index a table of max_positions
    // rows, so longer inputs must be cut beforehand; the truncation length in tokenizer.json
    // serves that.
    g_.node("Range", {"c_zero_scalar", "seq_len", "c_one_scalar"}, {"positions"});
    // The result is [S, H] and is broadcast over the batch when added to the word embeddings.
    g_.node("Gather", {position, "positions"}, {"emb_pos"}, {onnx::attr_int("axis", 0)});
    if (n_.token_types) {
      const std::string types = n_.embeddings + ".token_type_embeddings.weight";
      if (auto r = token_type_weight(types, H); !r) return std::unexpected(r.error());
      // A scalar index picks row 0 as a plain [H] vector, which the addition below spreads over
      // all tokens.
      g_.node("Gather", {types, "c_zero_scalar"}, {"emb_type"}, {onnx::attr_int("axis", 0)});
      g_.node("Add", {"emb_word", "emb_pos"}, {"emb_sum1"});
      g_.node("Add", {"emb_sum1", "emb_type"}, {"emb_sum"});
    } else {
      g_.node("Add", {"emb_word", "emb_pos"}, {"emb_sum"});
    }
    g_.node("Reshape", {"emb_sum", "c_flat"}, {"emb_flat"});
    if (auto r = layer_norm(n_.embeddings + ".LayerNorm", "emb_flat", "hidden_0", H); !r)
      return std::unexpected(r.error());

    // The mask as an additive bias [B, 1, 1, S]: 0 where attended, -10000 elsewhere.
    g_.node("Cast", {"attention_mask"}, {"mask_f"}, {onnx::attr_int("to", static_cast<int>(onnx::ElemType::Float))});
    // Turns a mask of 1 into 0 and of 0 into 1, so after the multiplication attended tokens get 0
    // and padding gets -10000.
    g_.node("Sub", {"c_one_f", "mask_f"}, {"mask_inv"});
    g_.node("Mul", {"mask_inv", "c_mask_min"}, {"mask_bias2"});
    // The two added axes let one mask per text broadcast over all heads and all query positions of
    // the scores.
    g_.node("Unsqueeze", {"mask_bias2", "c_axes12"}, {"mask_bias"});

    std::string x = "hidden_0";
    // Each layer returns the name of its output value, which becomes the next layer's input; the
    // last name feeds the classifier.
    for (std::int64_t layer = 0; layer < s_.layers; ++layer) {
      auto next = encoder_layer(layer, x);
      if (!next) return std::unexpected(next.error());
      x = *next;
    }

    // The classifier tensors have the same name in both architectures, so they are not part of
    // Names. The output is raw scores with no softmax.
    if (auto r = linear("classifier", x, "logits_flat", s_.labels, H); !r) return std::unexpected(r.error());
    g_.node("Reshape", {"logits_flat", "shape_logits"}, {"logits"});
    // Opset 17 is the first with LayerNormalization as a standard operator, so it cannot be
    // lowered without replacing those nodes.
    return onnx::model_bytes(g_, 17, "quorvel-modelprep");
  }

 private:
  // Checks a tensor against the config before the graph refers to it, then records only its place
  // in the weights file. No weight bytes are read here, so the offset and length in the index must
  // describe the very file that sits at location_.
  std::expected<void, std::string> weight(const std::string& name, const std::vector<std::int64_t>& dims) {
    const TensorEntry* t = index_.find(name);
    if (!t) return std::unexpected("model.safetensors has no tensor " + name);
    if (t->dtype != "F32") return std::unexpected("tensor " + name + " is " + t->dtype + ", not F32");
    if (t->shape != dims) return std::unexpected("tensor " + name + " does not have the shape the config gives");
    g_.initializer_external(name, dims, location_, t->file_offset, t->byte_length);
    return {};
  }

  // The number of token types is not part of BertShape, so the row count is taken from the tensor
  // itself. At least one row is needed because the graph reads row 0.
  std::expected<void, std::string> token_type_weight(const std::string& name, std::int64_t H) {
    const TensorEntry* t = index_.find(name);
    if (!t || t->shape.size() != 2 || t->shape[0] < 1) return std::unexpected("model.safetensors has no tensor " + name);
    return weight(name, {t->shape[0], H});
  }

  // y = x W^T + b on [N, in] -> [N, out].
  std::expected<void, std::string> linear(const std::string& prefix, const std::string& in, const std::string& out,
                                          std::int64_t out_features, std::int64_t in_features) {
    // The weights are stored as [out, in], and transB makes Gemm transpose them while computing,
    // so the stored bytes can be used unchanged. A weight of [3072, 768] takes [N, 768] to [N,
    // 3072].
    if (auto r = weight(prefix + ".weight", {out_features, in_features}); !r) return r;
    if (auto r = weight(prefix + ".bias", {out_features}); !r) return r;
    g_.node("Gemm", {in, prefix + ".weight", prefix + ".bias"}, {out}, {onnx::attr_int("transB", 1)});
    return {};
  }

  std::expected<void, std::string> layer_norm(const std::string& prefix, const std::string& in, const std::string& out,
                                              std::int64_t H) {
    if (auto r = weight(prefix + ".weight", {H}); !r) return r;
    if (auto r = weight(prefix + ".bias", {H}); !r) return r;
    // Axis -1 normalizes each token's H values on their own, which matches the one-dimensional
    // weight and bias.
    g_.node("LayerNormalization", {in, prefix + ".weight", prefix + ".bias"}, {out},
            {onnx::attr_int("axis", -1), onnx::attr_float("epsilon", s_.layer_norm_eps)});
    return {};
  }

  // Adds one encoder layer that reads the value named x and returns the name of its result. Both
  // halves add their input back and normalize after that addition.
  std::expected<std::string, std::string> encoder_layer(std::int64_t layer, const std::string& x) {
    const std::int64_t H = s_.hidden;
    const std::string p = n_.layer + std::to_string(layer) + ".";
    // Prefixes the layer's intermediate values, since value names must be unique in the whole
    // graph.
    const std::string n = "l" + std::to_string(layer) + "_";
    auto fail_on = [](const std::expected<void, std::string>& r) { return !r.has_value(); };

    // Self-attention.
    for (const auto& [part, name] : {std::pair{"query", &n_.query}, std::pair{"key", &n_.key},
                                     std::pair{"value", &n_.value}}) {
      if (auto r = linear(p + *name, x, n + part, H, H); fail_on(r)) return std::unexpected(r.error());
      g_.node("Reshape", {n + part, "shape_heads"}, {n + part + "_4d"});
    }
    g_.node("Transpose", {n + "query_4d"}, {n + "q"}, {onnx::attr_ints("perm", {0, 2, 1, 3})});
    // Swaps the last two axes in the same step as moving the heads forward, giving [B, heads, dh,
    // S]. Queries of [B, heads, S, dh] times this give scores of [B, heads, S, S].
    g_.node("Transpose", {n + "key_4d"}, {n + "kt"}, {onnx::attr_ints("perm", {0, 2, 3, 1})});
    g_.node("Transpose", {n + "value_4d"}, {n + "v"}, {onnx::attr_ints("perm", {0, 2, 1, 3})});
    g_.node("MatMul", {n + "q", n + "kt"}, {n + "scores_raw"});
    g_.node("Mul", {n + "scores_raw", "c_scale"}, {n + "scores_scaled"});
    // The bias must be added before the softmax: exp(-10000) is zero in float, so padding gets no
    // weight and the rest still sums to 1.
    g_.node("Add", {n + "scores_scaled", "mask_bias"}, {n + "scores"});
    g_.node("Softmax", {n + "scores"}, {n + "probs"}, {onnx::attr_int("axis", -1)});
    g_.node("MatMul", {n + "probs", n + "v"}, {n + "context_heads"});
    // Puts the heads back next to their values, so that the reshape below joins the heads of one
    // token and does not mix tokens.
    g_.node("Transpose", {n + "context_heads"}, {n + "context_4d"}, {onnx::attr_ints("perm", {0, 2, 1, 3})});
    g_.node("Reshape", {n + "context_4d", "c_flat"}, {n + "context"});
    if (auto r = linear(p + n_.attention_out, n + "context", n + "attn_out", H, H); fail_on(r))
      return std::unexpected(r.error());
    g_.node("Add", {n + "attn_out", x}, {n + "attn_res"});
    if (auto r = layer_norm(p + n_.attention_norm, n + "attn_res", n + "attn_norm", H); fail_on(r))
      return std::unexpected(r.error());

    // Feed-forward with the exact (erf) GELU.
    if (auto r = linear(p + n_.intermediate, n + "attn_norm", n + "inter", s_.intermediate, H); fail_on(r))
      return std::unexpected(r.error());
    // These five nodes compute 0.5 * x * (1 + erf(x / sqrt(2))). For x = 1 the erf is about 0.683
    // and the result about 0.841.
    g_.node("Mul", {n + "inter", "c_inv_sqrt2"}, {n + "gelu_scaled"});
    g_.node("Erf", {n + "gelu_scaled"}, {n + "gelu_erf"});
    g_.node("Add", {n + "gelu_erf", "c_one_f"}, {n + "gelu_plus"});
    g_.node("Mul", {n + "inter", n + "gelu_plus"}, {n + "gelu_prod"});
    g_.node("Mul", {n + "gelu_prod", "c_half"}, {n + "gelu"});
    if (auto r = linear(p + n_.output, n + "gelu", n + "ffn_out", H, s_.intermediate); fail_on(r))
      return std::unexpected(r.error());
    g_.node("Add", {n + "ffn_out", n + "attn_norm"}, {n + "ffn_res"});
    // Layer 0 reads hidden_0 and yields hidden_1, so the names never clash with the normalized
    // embeddings.
    const std::string out = "hidden_" + std::to_string(layer + 1);
    if (auto r = layer_norm(p + n_.output_norm, n + "ffn_res", out, H); fail_on(r)) return std::unexpected(r.error());
    return out;
  }

  // The shape and the index are held by reference and must outlive the builder; the location is
  // copied.
  const BertShape& s_;
  const Names& n_;
  const SafetensorsIndex& index_;
  std::string location_;
  onnx::Graph g_;
};

}  // namespace

std::expected<std::string, std::string> bert_token_classifier_onnx(const BertShape& shape,
                                                                   const SafetensorsIndex& index,
                                                                   std::string_view weights_location) {
  // The check is on the text alone, so any ".." is refused, even inside a file name such as a..b.
  if (weights_location.empty() || weights_location.starts_with('/') ||
      weights_location.find("..") != std::string_view::npos) {
    return std::unexpected(std::string("the weights' location must be a relative path inside the model folder"));
  }
  return BertGraphBuilder(shape, index, weights_location).build();
}

}  // namespace quorvel::modelprep
