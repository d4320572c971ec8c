// The provider against small fake sidecars: shell scripts written per test.
#include "quorvel/ocr/sidecar_provider.hpp"

#include <quorvel/testsupport/files.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvel::ocr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testsupport::read_file;

// The span borrows the characters, so the string behind it must outlive the call. The length comes
// from the view, so NUL bytes inside a std::string are kept.
std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A folder holding one fake "quorvel-ocr" whose body is a shell script. The
// script finds its folder as $D, where it may leave "args" and "stdin".
// Like the real sidecar it reads all its input before anything else, unless
// told not to: a child that exits unread is a write failure.
struct FakeOptions {
  // Set to false for scripts that read their input themselves, or that are meant to leave it
  // unread.
  bool reads_input = true;
  bool executable = true;
};

class FakeSidecar {
 public:
  // mkdtemp replaces the X's in place, so the template has to be a writable string. The inner
  // block closes the stream before the script can run: the text must be flushed, and Linux can
  // refuse to execute a file that is still open for writing.
  explicit FakeSidecar(const std::string& body, FakeOptions options = {}) {
    std::string tmpl = (fs::temp_directory_path() / "quorvel-ocr-test-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    {
      std::ofstream out(path(), std::ios::binary);
      out << "#!/bin/sh\nD=$(dirname \"$0\")\n";
      // The copy happens only when standard input is a pipe; otherwise the test fails quietly and
      // the body still runs. Each run truncates the file, so it holds the input of the latest
      // call.
      if (options.reads_input) out << "[ -p /dev/stdin ] && cat > \"$D/stdin\"\n";
      out << body << "\n";
    }
    // Without the execute bit the file still exists, so it is chosen as a candidate and fails only
    // when it is started.
    fs::permissions(path(), options.executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  }
  ~FakeSidecar() {
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    fs::remove_all(dir_, ec);
  }

  [[nodiscard]] fs::path path() const { return dir_ / "quorvel-ocr"; }
  // Present only if the script's body writes it; the bodies here write one argument per line and
  // overwrite the file on each run.
  [[nodiscard]] std::string args() const { return read_file(dir_ / "args"); }
  [[nodiscard]] std::string input() const { return read_file(dir_ / "stdin"); }

  // The first candidate never exists, so each test that uses this also passes over a missing path.
  // The default limit is generous so that a slow machine does not turn an ordinary test into a
  // timeout.
  [[nodiscard]] SidecarOcrProvider provider(std::chrono::milliseconds limit = 30s) const {
    return SidecarOcrProvider(SidecarSettings{{dir_ / "missing", path()}, limit});
  }

 private:
  fs::path dir_;
};

// A script printing `json` (no single quotes in it) and exiting 0.
std::string printing(const std::string& json) { return "printf '%s' '" + json + "'"; }

// The smallest useful answer: one page without words. It holds no single quote, as printing()
// needs.
const std::string kOnePage =
    R"({"pageCount":1,"ocrUsed":true,"pages":[{"page":1,"mode":"vision-ocr","text":"a","widthPt":10,"heightPt":20,"words":[]}],"combinedText":"a"})";

TEST(SidecarProvider, EveryOperationFailsWhenNoCandidateExists) {
  // Both paths are absent, so each call must fail at the search, before any process is started.
  const SidecarOcrProvider provider(SidecarSettings{{"/nonexistent/quorvel-ocr", "/nonexistent/other"}, 5s});
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  std::vector<OcrError> errors;
  errors.push_back(provider.ocr_pdf_bytes(bytes, false).error());
  errors.push_back(provider.ocr_image_bytes(bytes).error());
  errors.push_back(provider.list_available_ocr_languages().error());
  for (const auto& e : errors) {
    EXPECT_EQ(e.kind, OcrError::Kind::Unavailable);
    EXPECT_TRUE(e.message().starts_with("OCR provider unavailable: quorvel-ocr ")) << e.message();
  }
}

TEST(SidecarProvider, FirstExistingCandidateIsUsedEvenIfALaterOneWorks) {
  // This one exists and fails when run. Falling back to the next candidate after the failure would
  // give a document instead of the error "first", so existence alone decides the choice.
  const FakeSidecar broken("echo first >&2; exit 1");
  const FakeSidecar working(printing(kOnePage));
  const SidecarOcrProvider provider(SidecarSettings{{"/nonexistent", broken.path(), working.path()}, 30s});
  EXPECT_EQ(provider.ocr_image_bytes(as_bytes("x")).error().message(), "OCR execution failed: first");
}

TEST(SidecarProvider, PassesTheFlagsOfEachOperationAndFeedsTheDocument) {
  // The shell's printf repeats its format for each argument, which leaves one flag per line in
  // "args".
  const FakeSidecar fake("printf '%s\\n' \"$@\" > \"$D/args\"; " + printing(kOnePage));
  const auto provider = fake.provider();
  // The length is explicit because construction from the bare literal would stop at the NUL after
  // 8 characters. It counts 8 for the header, 1 for the NUL, 6 for the word and 1 for the last
  // byte, 16 in all.
  const std::string doc = std::string("%PDF-1.7\0binary\xff", 16);

  ASSERT_TRUE(provider.ocr_pdf_bytes(as_bytes(doc), false));
  EXPECT_EQ(fake.args(), "--stdin\n");
  EXPECT_EQ(fake.input(), doc);

  ASSERT_TRUE(provider.ocr_pdf_bytes(as_bytes(doc), true));
  EXPECT_EQ(fake.args(), "--stdin\n--force-ocr\n");

  ASSERT_TRUE(provider.ocr_image_bytes(as_bytes("PNGDATA")));
  EXPECT_EQ(fake.args(), "--image\n--stdin\n");
  EXPECT_EQ(fake.input(), "PNGDATA");

  // An empty image must still arrive as an empty pipe. Without a pipe the fake would skip its
  // copy, and the file would still hold PNGDATA from the call before.
  ASSERT_TRUE(provider.ocr_image_bytes({}));
  EXPECT_EQ(fake.input(), "");
}

TEST(SidecarProvider, LanguageListReadsNoInputFromUs) {
  // The fake leaves its standard input alone, so the call has to succeed without anything being
  // read.
  const FakeSidecar fake("printf '%s\\n' \"$@\" > \"$D/args\"; printf '[\"en-US\"]'", {.reads_input = false});
  ASSERT_TRUE(fake.provider().list_available_ocr_languages());
  EXPECT_EQ(fake.args(), "--list-languages\n");
}

// The field `want` is the whole message in the single-call test, but only its beginning in the
// session test.
struct FailureCase {
  const char* name;
  std::string script;
  std::string want;
};

TEST(SidecarProvider, UnsuccessfulExitReportsTrimmedStandardError) {
  // The doubled backslashes let the octal escapes reach the shell's printf, which writes the raw
  // bytes. In the invalid UTF-8 case \377, \300 and \200 each become one replacement character,
  // while the cut-off sequence \342\202 becomes a single one. The valid document printed before
  // exit 2 must not rescue the call, and death by a signal is reported like any other failure,
  // with the text from standard error.
  const std::vector<FailureCase> cases{
      {"sidecar message", "printf 'Failed to parse PDF document\\n' >&2; exit 1",
       "OCR execution failed: Failed to parse PDF document"},
      {"unicode white space trimmed, inner kept",
       "printf '\\342\\200\\203 \\t Failed  to\\ndecode \\302\\240\\343\\200\\200\\n\\n' >&2; exit 3",
       "OCR execution failed: Failed  to\ndecode"},
      {"invalid UTF-8 replaced", "printf 'bad \\377\\300\\200 \\342\\202 end' >&2; exit 1",
       "OCR execution failed: bad \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD end"},
      {"empty standard error", "exit 1", "OCR execution failed: "},
      {"output on stdout does not count", printing(kOnePage) + "; exit 2", "OCR execution failed: "},
      {"ended by a signal", "echo dying >&2; kill -9 $$", "OCR execution failed: dying"},
  };
  for (const auto& c : cases) {
    const FakeSidecar fake(c.script);
    const auto result = fake.provider().ocr_image_bytes(as_bytes("img"));
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind, OcrError::Kind::Execution) << c.name;
    EXPECT_EQ(result.error().message(), c.want) << c.name;
  }
}

TEST(SidecarProvider, StandardErrorIsIgnoredOnSuccess) {
  // The same stream supplies the message when the exit status is not 0; with status 0 its text
  // must not affect the result.
  const FakeSidecar fake("echo 'some warning' >&2; " + printing(kOnePage));
  const auto doc = fake.provider().ocr_image_bytes(as_bytes("img"));
  ASSERT_TRUE(doc) << doc.error().message();
  EXPECT_EQ(doc->combined_text, "a");
}

TEST(SidecarProvider, ANonExecutableSidecarFailsToSpawn) {
  const FakeSidecar fake(printing(kOnePage), {.executable = false});
  const auto result = fake.provider().ocr_image_bytes(as_bytes("img"));
  ASSERT_FALSE(result);
  // The ending is the system's text for the spawn error. The file was found, so this is an
  // execution failure and not an unavailable provider.
  EXPECT_EQ(result.error().message(), "OCR execution failed: failed to spawn quorvel-ocr: Permission denied");
}

TEST(SidecarProvider, AChildThatStopsReadingGivesAWriteErrorNotASignal) {
  // Closes the reading end at once and then exits with 0, so the error has to come from the failed
  // write and not from the exit status.
  const FakeSidecar fake("exec 0<&-; exit 0", {.reads_input = false});
  // 8 MiB is far more than a pipe holds, so the write cannot finish before the child closes its
  // end. Unless SIGPIPE is held off, that write would end the test program itself.
  const std::string big(8 << 20, 'x');
  const auto result = fake.provider().ocr_pdf_bytes(as_bytes(big), false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "OCR execution failed: failed to write to quorvel-ocr: Broken pipe");
}

TEST(SidecarProvider, FullOutputPipesDoNotDeadlockWhileInputIsWritten) {
  // The fake fills both output pipes before it reads a byte, then echoes its input.
  const FakeSidecar fake("head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero | tr '\\0' ' '; "
                         "cat > \"$D/stdin\"; " + printing(kOnePage),
                         {.reads_input = false});
  // 4 MiB of input and 300000 bytes on each output all exceed a default Linux pipe of 64 KiB. A
  // caller that wrote all its input before reading would wait for the child while the child waits
  // for it.
  const std::string big(4 << 20, 'y');
  const auto doc = fake.provider(60s).ocr_pdf_bytes(as_bytes(big), false);
  ASSERT_TRUE(doc) << doc.error().message();  // leading blanks are JSON whitespace
  EXPECT_EQ(fake.input().size(), big.size());
}

TEST(SidecarProvider, AJobPastItsTimeLimitIsKilled) {
  // The exec makes sleep replace the shell, so killing the child hits the sleeping process itself
  // and leaves no grandchild holding the pipes. In the second case both outputs reach their end
  // while the process lives on, so the wait for its exit must obey the limit too.
  const std::vector<std::pair<const char*, std::string>> cases{
      {"still writing", "exec sleep 30"},
      // Reads its input first: closing stdin before the write lands would be
      // a write failure instead, and which one happens would be down to timing.
      {"streams closed, not exited", "cat >/dev/null; exec >&- 2>&- 0<&-; exec sleep 30"},
  };
  for (const auto& [name, script] : cases) {
    const FakeSidecar fake(script, {.reads_input = false});
    const auto start = std::chrono::steady_clock::now();
    const auto result = fake.provider(300ms).ocr_image_bytes(as_bytes("img"));
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().message(), "OCR execution failed: quorvel-ocr timed out") << name;
    // Well below the 30 seconds of sleep, so passing means the child was stopped and not waited
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << name;
  }
}

// A fake image-stream sidecar: for every image it answers with a page whose
// text is "<its process id> <the image's length>", and keeps the image in
// "$D/image-<n>", n counting the images of all its runs. `on_image` runs
// before each answer with $n set.
std::string streaming(const std::string& on_image = "") {
  // The shell's read takes just the length line and head takes exactly that many bytes, which
  // leaves the input at the next length line. The count is kept in a file because a later child of
  // the same session must go on numbering where the last one stopped. Each child adds one line to
  // "pids". When the input closes, read fails, the loop ends and the script exits.
  return "printf '%s\\n' \"$@\" > \"$D/args\"; echo $$ >> \"$D/pids\"\n"
         "while read -r len; do\n"
         "  n=$(($(cat \"$D/count\" 2>/dev/null || echo 0) + 1)); echo $n > \"$D/count\"\n"
         "  head -c \"$len\" > \"$D/image-$n\"\n" +
         on_image +
         "\n  t=\"$$ $len\"\n"
         "  printf '{\"pageCount\":1,\"ocrUsed\":true,\"pages\":[{\"page\":1,\"mode\":\"vision-ocr\",\"text\":\"%s\","
         "\"widthPt\":10,\"heightPt\":20,\"words\":[]}],\"combinedText\":\"%s\"}\\n' \"$t\" \"$t\"\n"
         "done";
}

TEST(SidecarSession, OneChildServesEveryImageInTurn) {
  const FakeSidecar fake(streaming(), {.reads_input = false});
  const auto provider = fake.provider();
  std::string pid;
  {
    auto session = provider.open_image_session();
    // Chosen to break any framing that looks at content: a newline inside the data, NUL and 0xff
    // bytes followed by what looks like a length line, an empty image (a length line of 0 and no
    // bytes), and one larger than a pipe.
    const std::vector<std::string> images{"PNG\nfirst", std::string("\0\xff\n2", 4), "", std::string(300000, 'z')};
    for (std::size_t i = 0; i < images.size(); ++i) {
      auto doc = session->ocr_image_bytes(as_bytes(images[i]));
      ASSERT_TRUE(doc) << i << ": " << doc.error().message();
      const std::string text = doc->pages.at(0).text;
      // The first answer reads like "1234 9", 9 being the length of the first image. The part
      // before the space is the child's process id, which the later answers must repeat.
      if (i == 0) pid = text.substr(0, text.find(' '));
      EXPECT_EQ(text, pid + " " + std::to_string(images[i].size())) << i;
      // The fake counts from 1, so image i is stored under i + 1. Comparing the bytes shows that
      // no image ran into its neighbour.
      EXPECT_EQ(read_file(fake.path().parent_path() / ("image-" + std::to_string(i + 1))), images[i]) << i;
    }
    EXPECT_EQ(fake.args(), "--image-stream\n");
  }
  // The session's end ends its child.
  ASSERT_FALSE(pid.empty());
  // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended but
  // was not reaped would still count as existing, so this checks the reaping too.
  EXPECT_NE(::kill(std::stoi(pid), 0), 0);
  // Exactly one line means that no other child was started along the way.
  EXPECT_EQ(read_file(fake.path().parent_path() / "pids"), pid + "\n");
}

TEST(SidecarSession, AFailureReadsAsASingleCallsAndTheNextImageStartsAnotherChild) {
  // The number comes from the shared count file, so the replacement child sees 3 and answers
  // normally. Counting per child would restart at 1.
  const FakeSidecar fake(streaming("  [ $n = 2 ] && { echo 'Failed to decode image' >&2; exit 1; }"),
                         {.reads_input = false});
  const auto provider = fake.provider();
  auto session = provider.open_image_session();
  auto first = session->ocr_image_bytes(as_bytes("one"));
  ASSERT_TRUE(first) << first.error().message();
  auto second = session->ocr_image_bytes(as_bytes("two"));
  ASSERT_FALSE(second);
  // The child exits with 1 before it answers, so the session reports its trimmed standard error,
  // as a single call does.
  EXPECT_EQ(second.error().message(), "OCR execution failed: Failed to decode image");
  auto third = session->ocr_image_bytes(as_bytes("three"));
  ASSERT_TRUE(third) << third.error().message();
  // Different process ids show that the failed child was dropped and a new one took the third
  // image.
  EXPECT_NE(third->pages.at(0).text.substr(0, third->pages.at(0).text.find(' ')),
            first->pages.at(0).text.substr(0, first->pages.at(0).text.find(' ')));
}

TEST(SidecarSession, ChildrenThatDoNotAnswerProperlyFail) {
  // Exit 0 without an answer is judged as empty output, so it is invalid output and not an
  // execution failure. For the two answers, with both lines in the buffer the first newline is at
  // index 2, and 3 differs from the size of 6, so the surplus is refused before any parsing. The
  // sleeps keep the child alive after its output: the session must judge by the line, without
  // waiting for the child's end.
  const std::vector<FailureCase> cases{
      {"ends without an answer", "read -r len; head -c \"$len\" >/dev/null; exit 0", "invalid OCR output: "},
      {"two answers for one image",
       "read -r len; head -c \"$len\" >/dev/null; printf '{}\\n{}\\n'; sleep 5",
       "invalid OCR output: more than one answer for one image"},
      {"not JSON", "read -r len; head -c \"$len\" >/dev/null; printf 'hello\\n'; sleep 5", "invalid OCR output: "},
      {"past the time limit", "exec sleep 30", "OCR execution failed: quorvel-ocr timed out"},
  };
  for (const auto& c : cases) {
    const FakeSidecar fake(c.script, {.reads_input = false});
    const auto start = std::chrono::steady_clock::now();
    auto session = fake.provider(500ms).open_image_session();
    const auto result = session->ocr_image_bytes(as_bytes("img"));
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().message().starts_with(c.want)) << c.name << ": " << result.error().message();
    // Shorter than the shortest sleep of 5 seconds, so neither the call nor the handling of a bad
    // answer may wait for the child to finish by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << c.name;
  }
  const SidecarOcrProvider missing(SidecarSettings{{"/nonexistent/quorvel-ocr"}, 5s});
  // Opening a session succeeds even when no sidecar exists; the search is put off until the first
  // image, which then reports the failure.
  EXPECT_EQ(missing.open_image_session()->ocr_image_bytes(as_bytes("img")).error().kind, OcrError::Kind::Unavailable);
}

TEST(SidecarProvider, ConvertsPagesAndFlipsBoxesToATopLeftOrigin) {
  // Tolerated on purpose: blanks around the value, members in any order, unknown members, a page
  // without "words", and a confidence that is null or absent.
  const std::string json = R"(  {"combinedText":"p2\fp1","ocrUsed":false,"extra":{"a":[1]},"pageCount":3,"pages":[)"
      R"({"page":2,"text":"p2","mode":"digital","widthPt":612.5,"heightPt":792},)"
      R"({"mode":"vision-ocr","page":1,"text":"p1","widthPt":1240,"heightPt":1754,"unknown":null,"words":[)"
      R"({"text":"a","x":0.1,"y":0.8,"width":0.2,"height":0.1,"confidence":0.5},)"
      R"({"text":"b","x":0.3,"y":0.95,"width":0.1,"height":0.1,"confidence":null},)"
      R"({"text":"c","x":0.95,"y":0.5,"width":0.2,"height":0.1},)"
      R"({"text":"d","x":0,"y":-0.05,"width":1,"height":0.1,"confidence":1}]}]}  )";
  const FakeSidecar fake(printing(json));
  const auto doc = fake.provider().ocr_pdf_bytes(as_bytes("%PDF"), false);
  ASSERT_TRUE(doc) << doc.error().message();
  // Taken from the member and not from the list, which has only two pages.
  EXPECT_EQ(doc->page_count, 3u);
  EXPECT_FALSE(doc->ocr_used);
  EXPECT_EQ(doc->combined_text, "p2\fp1");
  ASSERT_EQ(doc->pages.size(), 2u);

  const OcrPage& first = doc->pages[0];  // kept in the sidecar's order
  EXPECT_EQ(first.page, 2u);
  EXPECT_EQ(first.mode, "digital");
  EXPECT_FLOAT_EQ(first.width_pt, 612.5f);
  EXPECT_FLOAT_EQ(first.height_pt, 792.0f);
  EXPECT_TRUE(first.words.empty());

  const OcrPage& second = doc->pages[1];
  EXPECT_EQ(second.page, 1u);
  EXPECT_EQ(second.text, "p1");
  EXPECT_FLOAT_EQ(second.width_pt, 1240.0f);
  ASSERT_EQ(second.words.size(), 4u);
  struct Want {
    const char* text;
    std::optional<float> confidence;
    NormBox box;
  };
  // The sidecar measures y from the bottom, so the top is 1 - y - height, and clamping comes
  // after. For "a" that is 1 - 0.8 - 0.1 = 0.1. For "b" it is -0.05, which becomes 0 while the
  // height stays 0.1. For "d" it is 1 + 0.05 - 0.1 = 0.95, which leaves only 0.05 of height.
  const Want want[] = {
      {"a", 0.5f, {0.1f, 0.1f, 0.2f, 0.1f}},
      {"b", std::nullopt, {0.3f, 0.0f, 0.1f, 0.1f}},  // reached above the image
      {"c", std::nullopt, {0.95f, 0.4f, 0.05f, 0.1f}},  // cut at the right edge
      {"d", 1.0f, {0.0f, 0.95f, 1.0f, 0.05f}},  // reached below the image
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const OcrWord& w = second.words[i];
    EXPECT_EQ(w.text, want[i].text);
    // Exact comparison works because 0.5 and 1 have exact float values; it also tells a missing
    // confidence from one of 0.
    EXPECT_EQ(w.confidence, want[i].confidence) << w.text;
    EXPECT_NEAR(w.bbox.x, want[i].box.x, 1e-6f) << w.text;
    EXPECT_NEAR(w.bbox.y, want[i].box.y, 1e-6f) << w.text;
    EXPECT_NEAR(w.bbox.width, want[i].box.width, 1e-6f) << w.text;
    EXPECT_NEAR(w.bbox.height, want[i].box.height, 1e-6f) << w.text;
  }
}

TEST(SidecarProvider, OutputThatIsNotTheExpectedJsonIsInvalid) {
  // Left without its closing brace so that a case can append a "words" member and then close the
  // page.
  const std::string page = R"({"page":1,"text":"t","mode":"m","widthPt":1,"heightPt":1)";
  const auto doc = [&](const std::string& pages) {
    return R"({"pageCount":1,"ocrUsed":true,"combinedText":"t","pages":[)" + pages + "]}";
  };
  // Each case strays from a valid document in one respect, and the script still exits with 0, so
  // the failure must come from reading the output. An absent "words" is accepted elsewhere, but
  // null is not. 1e400 and -1e999 are valid JSON syntax but do not fit a double.
  const std::vector<std::pair<const char*, std::string>> cases{
      {"nothing at all", ""},
      {"text after the value", kOnePage + " {}"},
      {"not an object", "[1]"},
      {"duplicate member", R"({"pageCount":1,"pageCount":1,"ocrUsed":true,"pages":[],"combinedText":""})"},
      {"missing pageCount", R"({"ocrUsed":true,"pages":[],"combinedText":""})"},
      {"missing combinedText", R"({"pageCount":1,"ocrUsed":true,"pages":[]})"},
      {"negative pageCount", R"({"pageCount":-1,"ocrUsed":true,"pages":[],"combinedText":""})"},
      {"fractional page", doc(R"({"page":1.5,"text":"t","mode":"m","widthPt":1,"heightPt":1})")},
      {"ocrUsed as a number", R"({"pageCount":1,"ocrUsed":1,"pages":[],"combinedText":""})"},
      {"pages as an object", R"({"pageCount":1,"ocrUsed":true,"pages":{},"combinedText":""})"},
      {"page missing heightPt", doc(R"({"page":1,"text":"t","mode":"m","widthPt":1})")},
      {"widthPt as a string", doc(R"({"page":1,"text":"t","mode":"m","widthPt":"1","heightPt":1})")},
      {"words null", doc(page + R"(,"words":null})")},
      {"word missing height", doc(page + R"(,"words":[{"text":"w","x":0,"y":0,"width":1}]})")},
      {"confidence as a string", doc(page + R"(,"words":[{"text":"w","x":0,"y":0,"width":1,"height":1,"confidence":"h"}]})")},
      {"duplicate member in a word", doc(page + R"(,"words":[{"text":"w","text":"v","x":0,"y":0,"width":1,"height":1}]})")},
      {"number beyond any double", doc(R"({"page":1,"text":"t","mode":"m","widthPt":1e400,"heightPt":1})")},
      {"negative number beyond any double", doc(page + R"(,"words":[{"text":"w","x":-1e999,"y":0,"width":1,"height":1}]})")},
  };
  for (const auto& [name, json] : cases) {
    const FakeSidecar fake(printing(json));
    const auto result = fake.provider().ocr_image_bytes(as_bytes("img"));
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().kind, OcrError::Kind::InvalidOutput) << name;
    EXPECT_TRUE(result.error().message().starts_with("invalid OCR output: ")) << name;
  }
}

TEST(SidecarProvider, InvalidOutputMessagesDoNotQuoteTheDocument) {
  // The recognised text also stands in "mode", as an array where a string is expected. An error
  // message that echoed the offending value would carry the document's text into logs or onto the
  // screen.
  const FakeSidecar fake(printing(
      R"({"pageCount":1,"ocrUsed":true,"combinedText":"Jan Peeters","pages":[{"page":1,"text":"Jan Peeters","mode":["Jan Peeters"],"widthPt":1,"heightPt":1}]})"));
  const auto result = fake.provider().ocr_image_bytes(as_bytes("img"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, OcrError::Kind::InvalidOutput);
  EXPECT_EQ(result.error().message().find("Peeters"), std::string::npos) << result.error().message();
}

TEST(SidecarProvider, LanguagesAreTheFourRowsWithAvailabilityByPrefix) {
  // The flags follow the fixed row order en, fr, nl, de. The prefix is case-sensitive, so "DE-de"
  // does not make German available; a bare "nl" is enough for Dutch, and "es-ES" matches no row
  // and adds none.
  const std::vector<std::pair<std::string, std::vector<bool>>> cases{
      {R"(["en-US","fr-FR","nl-NL"])", {true, true, true, false}},
      {R"([])", {false, false, false, false}},
      {R"(["DE-de","fr-BE","es-ES"])", {false, true, false, true}},
      {R"(["nl"])", {false, false, true, false}},
  };
  for (const auto& [json, want] : cases) {
    const FakeSidecar fake(printing(json), {.reads_input = false});
    const auto list = fake.provider().list_available_ocr_languages();
    ASSERT_TRUE(list) << json;
    const std::vector<OcrLanguageStatus> expected{
        {"en", "English", want[0]}, {"fr", "French", want[1]}, {"nl", "Dutch", want[2]}, {"de", "German", want[3]}};
    EXPECT_EQ(*list, expected) << json;
  }
}

TEST(SidecarProvider, LanguageErrorsAreReturnedNotTurnedIntoAList) {
  // Empty output is an error here, unlike the empty array, which is a valid list with nothing
  // available. One bad element spoils the whole list, even after a good one.
  const std::vector<std::pair<std::string, OcrError::Kind>> cases{
      {"printf '{}'", OcrError::Kind::InvalidOutput},
      {"printf '[\"en-US\",1]'", OcrError::Kind::InvalidOutput},
      {"printf ''", OcrError::Kind::InvalidOutput},
      {"printf '[\"en-US\",1e400]'", OcrError::Kind::InvalidOutput},
      {"echo broken >&2; exit 1", OcrError::Kind::Execution},
  };
  for (const auto& [script, kind] : cases) {
    const FakeSidecar fake(script, {.reads_input = false});
    const auto list = fake.provider().list_available_ocr_languages();
    ASSERT_FALSE(list) << script;
    EXPECT_EQ(list.error().kind, kind) << script;
  }
}

TEST(SidecarProvider, DefaultCandidatesStartBesideTheRunningProgram) {
  const auto candidates = default_sidecar_candidates();
  ASSERT_FALSE(candidates.empty());
  // On Linux this link names the running program, here the test binary. Only the first candidate
  // is fixed; the later ones are left open.
  const auto exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(candidates.front(), exe.parent_path() / "quorvel-ocr");
}

}  // namespace
}  // namespace quorvel::ocr
