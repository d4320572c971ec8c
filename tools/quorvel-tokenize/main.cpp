// quorvel-tokenize TOKENIZER_JSON [--no-special]
// Encodes standard input and prints
//   {"ids": [...], "offsets": [[start, end], ...], "attentionMask": [...]}
// with byte offsets into the input. Used by benchmarks and end-to-end tests.
#include <quorvel/base/json.hpp>
#include <quorvel/base/panic.hpp>
#include <quorvel/tokenizer/tokenizer.hpp>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// The flag and the path may come in either order. The first argument without a leading "--" is the
// path; a second path or an unknown option gives status 2.
int tokenize(int argc, char** argv) {
  std::string path;
  bool add_special = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--no-special") add_special = false;
    else if (path.empty() && !arg.starts_with("--")) path = arg;
    else {
      std::fprintf(stderr, "usage: quorvel-tokenize TOKENIZER_JSON [--no-special]\n");
      return 2;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: quorvel-tokenize TOKENIZER_JSON [--no-special]\n");
    return 2;
  }
  auto tok = quorvel::tokenizer::Tokenizer::from_file(path);
  if (!tok) {
    std::fprintf(stderr, "quorvel-tokenize: %s\n", tok.error().message().c_str());
    return 1;
  }
  // Read after the tokenizer has loaded, so a bad path fails without waiting for input. These
  // iterators do not skip whitespace, which keeps the byte offsets true to the input.
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  auto enc = tok->encode(text, add_special);
  if (!enc) {
    std::fprintf(stderr, "quorvel-tokenize: %s\n", enc.error().message().c_str());
    return 1;
  }
  quorvel::Json out = quorvel::Json::object();
  out["ids"] = enc->ids;
  quorvel::Json offsets = quorvel::Json::array();
  // Two numbers in braces make an inner array, so a token over bytes 0 to 5 is added as [0, 5].
  for (auto [s, e] : enc->offsets) offsets.push_back({s, e});
  out["offsets"] = std::move(offsets);
  out["attentionMask"] = enc->attention_mask;
  std::cout << quorvel::dump_json(out) << "\n";
  return 0;
}

}  // namespace

// A failure caught by run_guarded gives status 1; otherwise the status from tokenize is passed
// through unchanged.
int main(int argc, char** argv) {
  auto status = quorvel::run_guarded([&] { return tokenize(argc, argv); });
  if (!status) {
    std::fprintf(stderr, "quorvel-tokenize: %s\n", status.error().c_str());
    return 1;
  }
  return *status;
}
