// Compares our encodings with the reference library's (written by
// make_fixtures.js): ids, byte offsets and attention mask of every case.
//   tokenizer_golden_check DIR
#include <quorvel/base/json.hpp>
#include <quorvel/tokenizer/tokenizer.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string show(const quorvel::Json& j) { return j.dump(); }

// A long text or token list is shown around its first difference only.
std::string show_text(const quorvel::Json& text) {
  // The limit applies to the dumped form, so quotes and escapes count towards the 160 bytes, which
  // are taken from the start.
  std::string s = text.dump();
  return s.size() <= 160 ? s : s.substr(0, 160) + "... (" + std::to_string(s.size()) + " bytes)";
}

// When one list is a prefix of the other, the result is the shorter length; for equal lists it is
// their size.
std::size_t first_difference(const quorvel::Json& a, const quorvel::Json& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// Shows at most 12 entries. With from 17 in a list of 40 it prints entries 17 to 28, led by
// "[17...]" and followed by "of 40".
std::string window(const quorvel::Json& list, std::size_t from) {
  quorvel::Json part = quorvel::Json::array();
  for (std::size_t i = from; i < list.size() && i < from + 12; ++i) part.push_back(list[i]);
  return (from > 0 ? "[" + std::to_string(from) + "...] " : "") + part.dump() + " of " +
         std::to_string(list.size());
}

}  // namespace

// Exits with 0 when every case matches, 1 when at least one fails and 2 on wrong usage, so a
// script can tell them apart.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tokenizer_golden_check DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const auto expected = quorvel::Json::parse(read_file(dir / "expected.json"));
  int passed = 0, failed = 0;
  for (const auto& fixture : expected) {
    const std::string name = fixture["tokenizer"].get<std::string>();
    auto tok = quorvel::tokenizer::Tokenizer::from_file(dir / name);
    if (!tok) {
      std::printf("FAIL %s: %s\n", name.c_str(), tok.error().message().c_str());
      // A tokenizer that does not load fails all its cases at once, which keeps passed plus failed
      // equal to the number of cases.
      failed += static_cast<int>(fixture["cases"].size());
      continue;
    }
    for (const auto& c : fixture["cases"]) {
      const std::string text = c["text"].get<std::string>();
      const bool add_special = c["add_special"].get<bool>();
      auto enc = tok->encode(text, add_special);
      if (!enc) {
        std::printf("FAIL %s %s special=%d: %s\n", name.c_str(), show_text(c["text"]).c_str(), add_special,
                    enc.error().message().c_str());
        ++failed;
        continue;
      }
      // Rebuilt as an array of [start, end] arrays, the shape that the comparison with the
      // expected offsets needs.
      quorvel::Json offsets = quorvel::Json::array();
      for (auto [s, e] : enc->offsets) offsets.push_back({s, e});
      const quorvel::Json ids = enc->ids, mask = enc->attention_mask;
      if (ids == c["ids"] && offsets == c["offsets"] && mask == c["attention_mask"]) {
        ++passed;
        continue;
      }
      ++failed;
      // Ids can agree while offsets differ, so the earlier of the two differences decides. If only
      // the mask differs, this is the length of the lists and the windows show their last entries.
      const std::size_t from = std::min(first_difference(ids, c["ids"]), first_difference(offsets, c["offsets"]));
      // Leaves three matching entries as context: a difference at 5 starts the window at 2. The
      // test avoids unsigned wrap-around below 3.
      const std::size_t at = from < 3 ? 0 : from - 3;
      std::printf("FAIL %s %s special=%d\n  ids      ours %s\n           ref  %s\n  offsets  ours %s\n           ref  %s\n",
                  name.c_str(), show_text(c["text"]).c_str(), add_special, window(ids, at).c_str(),
                  window(c["ids"], at).c_str(), window(offsets, at).c_str(), window(c["offsets"], at).c_str());
      // Printed only when it differs, and in full rather than as a window.
      if (mask != c["attention_mask"])
        std::printf("  mask     ours %s\n           ref  %s\n", show(mask).c_str(), show(c["attention_mask"]).c_str());
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
