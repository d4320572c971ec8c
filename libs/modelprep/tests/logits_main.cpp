// quorvel_modelprep_logits MODEL.onnx IDS_JSON [MASK_JSON]
//
// Runs a token classifier's graph once through ONNX Runtime, as the engine
// does (its session options, inputs input_ids and attention_mask of shape
// [1, n]) and prints the first output as JSON: {"shape": [...], "data": [...]}.
// For the graph tests, which compare it with a reference forward pass.
#include "pass2/ort_session.hpp"

#include <quorvel/base/json.hpp>
#include <quorvel/core/calendar.hpp>
#include <quorvel/core/pass2/engine.hpp>
#include <quorvel/core/pass2/loader.hpp>
#include <quorvel/core/types.hpp>

#include <cstdio>
#include <string>

using namespace quorvel;
using namespace quorvel::core::pass2;

// --detect DIR TEXT: the engine's raw findings on TEXT, one a line.
int detect(const char* dir, std::string_view text) {
  auto engine = load_engine_auto(dir, Pass2Config::default_config());
  if (!engine) {
    std::fprintf(stderr, "%s\n", engine.error().message().c_str());
    return 1;
  }
  auto found = (*engine)->detect(text, *core::make_date(2026, 1, 1));
  if (!found) {
    std::fprintf(stderr, "%s\n", found.error().message().c_str());
    return 1;
  }
  for (const core::RawCandidate& c : *found) {
    std::printf("%s\t%.3f\t%.*s\n", std::string(core::entity_kind_name(c.kind)).c_str(), c.confidence,
                static_cast<int>(c.end - c.start), text.data() + c.start);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--detect") return detect(argv[2], argv[3]);
  if (argc < 3) {
    std::fputs("usage: quorvel_modelprep_logits MODEL.onnx IDS_JSON [MASK_JSON]\n", stderr);
    return 1;
  }
  auto ids_doc = parse_json_strict(argv[2]);
  if (!ids_doc || !ids_doc->is_array()) {
    std::fputs("IDS_JSON is not a JSON list\n", stderr);
    return 1;
  }
  std::vector<std::int64_t> ids = ids_doc->get<std::vector<std::int64_t>>();
  std::vector<std::int64_t> mask(ids.size(), 1);
  if (argc > 3) {
    auto mask_doc = parse_json_strict(argv[3]);
    if (!mask_doc || !mask_doc->is_array() || mask_doc->size() != ids.size()) {
      std::fputs("MASK_JSON is not a list as long as IDS_JSON\n", stderr);
      return 1;
    }
    mask = mask_doc->get<std::vector<std::int64_t>>();
  }
  auto env = shared_ort_env();
  if (!env) {
    std::fprintf(stderr, "%s\n", env.error().c_str());
    return 1;
  }
  auto session = build_onnx_session(*env, argv[1], Pass2Config::default_config());
  if (!session) {
    std::fprintf(stderr, "%s\n", session.error().message().c_str());
    return 1;
  }
  const auto n = static_cast<std::int64_t>(ids.size());
  const InputTensor inputs[] = {int64_input("input_ids", ids, {1, n}), int64_input("attention_mask", mask, {1, n})};
  auto prepared = prepare_inputs(inputs);
  if (!prepared) {
    std::fprintf(stderr, "%s\n", prepared.error().message().c_str());
    return 1;
  }
  auto out = run_first_output(*session, *prepared);
  if (!out) {
    std::fprintf(stderr, "%s\n", out.error().message().c_str());
    return 1;
  }
  Json j = Json::object();
  j["shape"] = out->shape;
  j["data"] = std::vector<float>(out->data, out->data + out->count);
  std::puts(dump_json(j).c_str());
  return 0;
}
