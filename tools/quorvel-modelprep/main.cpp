// quorvel-modelprep HUB_DIR OUT_DIR [TYPE=NEW ...]
//
// Builds the engine's files (config.json, tokenizer.json, model.onnx) in
// OUT_DIR from a BERT token classifier's hub files in HUB_DIR (which must
// lie inside OUT_DIR), renaming entity types as given ("PER=PERSON_NAME").
// The app does the same after its download, with the label map of its
// artifact table. Exit status 0, or 1 with one line on standard error.
#include <quorvel/modelprep/modelprep.hpp>

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 3 || std::string_view(argv[1]) == "--help") {
    std::fputs("usage: quorvel-modelprep HUB_DIR OUT_DIR [TYPE=NEW ...]\n", argc < 3 ? stderr : stdout);
    return argc < 3 ? 1 : 0;
  }
  quorvel::modelprep::LabelMap map;
  for (int i = 3; i < argc; ++i) {
    const std::string_view pair = argv[i];
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == pair.size()) {
      std::fprintf(stderr, "quorvel-modelprep: %s is not TYPE=NEW\n", argv[i]);
      return 1;
    }
    map.emplace(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
  }
  auto done = quorvel::modelprep::prepare_bert_token_classifier(argv[1], argv[2], map);
  if (!done) {
    std::fprintf(stderr, "quorvel-modelprep: %s\n", done.error().c_str());
    return 1;
  }
  return 0;
}
