// Tokenizer throughput and load time with a generated multilingual Unigram
// vocabulary of 250,000 pieces (the size of the default model's), Metaspace
// and an NFKC normalizer. Writes the generated tokenizer.json and text to
// $TMPDIR/quorvel_bench_tokenizer/ so that reference_bench.js can time the
// reference library on the same input.
//   [QUORVEL_BENCH_TOKENIZER=path/tokenizer.json] bench_tokenizer [--benchmark_filter=...]
#include <quorvel/tokenizer/tokenizer.hpp>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Letters of several scripts (no quote or backslash, so no JSON escaping).
const std::vector<std::string>& alphabet() {
  // Each entry is one character but one to three bytes long in UTF-8, hence strings and not chars.
  static const std::vector<std::string> a = [] {
    std::vector<std::string> out;
    for (char c = 'a'; c <= 'z'; ++c) out.emplace_back(1, c);
    for (const char* s : {"é", "è", "ä", "ö", "ü", "ß", "ç", "ñ", "å", "ø", "ł", "ž", "а", "б", "в", "г", "д",
                          "е", "ж", "и", "к", "л", "м", "н", "о", "п", "р", "с", "т", "ا", "ب", "ت", "م", "ن",
                          "ل", "ي", "日", "本", "東", "京", "人", "大", "中", "国", "学", "生", "の", "に", "は",
                          "を", "た", "が", "α", "β", "γ", "δ", "ε"})
      out.emplace_back(s);
    return out;
  }();
  return a;
}

struct Fixture {
  fs::path dir;
  fs::path tokenizer_json;
  std::string text;
};

// Built once, at the first call: generates the vocabulary and the text and writes both files. Each
// benchmark reaches it before its timed loop, so none of this work is measured.
const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture fx;
    const char* tmp = std::getenv("TMPDIR");
    fx.dir = fs::path(tmp ? tmp : "/tmp") / "quorvel_bench_tokenizer";
    fs::create_directories(fx.dir);
    fx.tokenizer_json = fx.dir / "tokenizer.json";

    // A fixed seed repeats the same data from run to run. Every draw below advances this one
    // generator, so adding, removing or moving a draw changes everything generated after it.
    std::mt19937 rng(42);
    const auto& abc = alphabet();
    std::uniform_int_distribution<std::size_t> pick(0, abc.size() - 1);
    std::uniform_int_distribution<int> len(2, 7);
    std::uniform_real_distribution<double> score(-16.0, -4.0);
    std::set<std::string> seen;
    // A piece's position is its id. The first three must stay at 0, 1 and 2, because the added
    // tokens, the template and unk_id in the JSON below refer to them by number.
    std::vector<std::string> pieces = {"<unk>", "<s>", "</s>", "▁"};
    // With each letter present alone and after "▁", any word made of these letters can be split
    // into known pieces, even one the vocabulary lacks. Digits, full stops and the emoji have no
    // piece.
    for (const auto& c : abc) pieces.push_back(c), pieces.push_back("▁" + c);
    seen.insert(pieces.begin(), pieces.end());
    std::vector<std::string> words;
    while (pieces.size() < 250000) {
      std::string w;
      for (int i = len(rng); i > 0; --i) w += abc[pick(rng)];
      std::string p = (rng() % 2 ? "▁" : "") + w;
      // A repeated piece is dropped and another drawn, so the vocabulary has no duplicates and
      // ends at exactly 250,000 entries.
      if (seen.insert(p).second) {
        pieces.push_back(p);
        // The word is kept without its marker, even when only the bare form became a piece. If
        // "ab" was stored bare, the text's "▁ab" may have no piece of its own and must be put
        // together, for instance from "▁" and "ab".
        if (words.size() < 20000) words.push_back(w);
      }
    }
    // Adjacent raw literals join into one string that stops inside the open vocab array; the "]}}"
    // appended after the loop closes the array, the model and the document.
    std::string json = R"({"version":"1.0","truncation":null,"padding":null,"added_tokens":[)"
                       R"({"id":0,"content":"<unk>","single_word":false,"lstrip":false,"rstrip":false,"normalized":false,"special":true},)"
                       R"({"id":1,"content":"<s>","single_word":false,"lstrip":false,"rstrip":false,"normalized":false,"special":true},)"
                       R"({"id":2,"content":"</s>","single_word":false,"lstrip":false,"rstrip":false,"normalized":false,"special":true}],)"
                       R"("normalizer":{"type":"NFKC"},)"
                       R"("pre_tokenizer":{"type":"Metaspace","replacement":"▁","prepend_scheme":"always","split":true},)"
                       R"("post_processor":{"type":"TemplateProcessing","single":[{"SpecialToken":{"id":"<s>","type_id":0}},)"
                       R"({"Sequence":{"id":"A","type_id":0}},{"SpecialToken":{"id":"</s>","type_id":0}}],"pair":[],)"
                       R"("special_tokens":{"<s>":{"id":"<s>","ids":[1],"tokens":["<s>"]},"</s>":{"id":"</s>","ids":[2],"tokens":["</s>"]}}},)"
                       R"("decoder":null,"model":{"type":"Unigram","unk_id":0,"byte_fallback":false,"vocab":[)";
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i) json += ',';
      // Scores in full precision, as converted SentencePiece vocabularies have them.
      char num[32];
      // Without a precision argument to_chars writes the shortest text that reads back as the same
      // double, which fits in 32 bytes. It adds no terminating zero, so r.ptr marks the end. The
      // three special tokens score 0 and draw nothing from rng.
      auto r = std::to_chars(num, num + sizeof num, i < 3 ? 0.0 : score(rng));
      json += "[\"" + pieces[i] + "\"," + std::string(num, r.ptr) + "]";
    }
    json += "]}}";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a benchmark loads it.
    std::ofstream(fx.tokenizer_json, std::ios::binary) << json;

    // About 1 MB of text: words of the vocabulary, words it lacks, digits,
    // punctuation and an emoji now and then.
    std::uniform_int_distribution<std::size_t> word(0, words.size() - 1);
    while (fx.text.size() < (1u << 20)) {
      // Seven draws in ten give a vocabulary word; random letters, a number and the emoji get one
      // in ten each.
      switch (rng() % 10) {
        case 0: fx.text += abc[pick(rng)] + abc[pick(rng)] + abc[pick(rng)]; break;
        case 1: fx.text += std::to_string(rng() % 100000); break;
        case 2: fx.text += "😀"; break;
        default: fx.text += words[word(rng)];
      }
      // Both endings hold a space, the only place where engine_pieces cuts.
      fx.text += rng() % 12 == 0 ? ". " : " ";
    }
    std::ofstream(fx.dir / "text.txt", std::ios::binary) << fx.text;
    return fx;
  }();
  return f;
}

// Pieces of the size the engines encode (about 1,100 bytes, cut at a space).
std::vector<std::string_view> engine_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  // Each piece runs from at to the first space 1,100 or more bytes further on. With that space at
  // 1107, the piece is bytes 0 to 1106 and the next starts at 1108. Cutting at a space never
  // splits a multi-byte character. A tail too short for a full piece is left out.
  for (std::size_t at = 0; at + 1100 < text.size();) {
    std::size_t end = text.find(' ', at + 1100);
    if (end == std::string_view::npos) break;
    pieces.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return pieces;
}

void encode_pieces(benchmark::State& state, const quorvel::tokenizer::Tokenizer& t) {
  const auto pieces = engine_pieces(fixture().text);
  // Summed over the pieces, not taken from the text's size, since the spaces at the cuts and the
  // tail are not encoded.
  std::size_t bytes = 0;
  for (auto p : pieces) bytes += p.size();
  for (auto _ : state) {
    for (auto p : pieces) {
      auto e = t.encode_untruncated(p, true);
      if (!e) state.SkipWithError(e.error().message().c_str());
      benchmark::DoNotOptimize(e);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Load250kUnigram(benchmark::State& state) {
  const auto& fx = fixture();
  // Each iteration reads the file again and also destroys the tokenizer it built, so both are in
  // the time. The rate is in bytes of JSON.
  for (auto _ : state) {
    auto t = quorvel::tokenizer::Tokenizer::from_file(fx.tokenizer_json);
    if (!t) state.SkipWithError(t.error().message().c_str());
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(fx.tokenizer_json)));
}
BENCHMARK(BM_Load250kUnigram)->Unit(benchmark::kMillisecond);

void BM_EncodeMultilingual(benchmark::State& state) {
  const auto& fx = fixture();
  // Loaded once, outside the timed loop, so that only encoding is measured.
  auto t = quorvel::tokenizer::Tokenizer::from_file(fx.tokenizer_json);
  if (!t) {
    state.SkipWithError(t.error().message().c_str());
    return;
  }
  encode_pieces(state, *t);
}
BENCHMARK(BM_EncodeMultilingual)->Unit(benchmark::kMillisecond);

// The same text with any tokenizer.json named by QUORVEL_BENCH_TOKENIZER
// (e.g. a SentencePiece conversion with its precompiled char map).
void BM_EncodeWithGivenFile(benchmark::State& state) {
  const char* path = std::getenv("QUORVEL_BENCH_TOKENIZER");
  if (!path) {
    state.SkipWithError("set QUORVEL_BENCH_TOKENIZER to a tokenizer.json");
    return;
  }
  auto t = quorvel::tokenizer::Tokenizer::from_file(path);
  if (!t) {
    state.SkipWithError(t.error().message().c_str());
    return;
  }
  encode_pieces(state, *t);
}
BENCHMARK(BM_EncodeWithGivenFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
