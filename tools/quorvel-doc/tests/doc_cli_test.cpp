// quorvel-doc as its callers run it: JSON on standard output and exit 0, or
// one line on standard error and exit 1.
#include <quorvel/testsupport/pdf_fixtures.hpp>

#include <quorvel/base/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// What one run of the program left behind; status stays -1 unless the program exited normally.
struct DocRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program through the shell. popen captures only standard output, so standard error goes
// to a file named after this process and is read back afterwards. `args` is pasted in unquoted, so
// a path containing spaces would split into several arguments.
DocRun run_doc(const std::string& args) {
  const fs::path err_file = fs::temp_directory_path() / ("quorvel-doc-err-" + std::to_string(::getpid()));
  const std::string command = std::string(QUORVEL_DOC) + " " + args + " 2>" + err_file.string();
  DocRun r;
  FILE* p = ::popen(command.c_str(), "r");
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) r.out += buf.data();
  // pclose waits for the program to end, so the error file is complete before it is opened below.
  const int raw = ::pclose(p);
  // A run killed by a signal has no exit code; -1 lies outside 0 to 255 and so cannot match an
  // expected status.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(err_file);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(err_file);
  return r;
}

// The process id in the name keeps parallel test runs apart. The stream is a temporary that closes
// at the end of its statement, so the bytes are on file before the path is returned. The caller
// removes the file.
fs::path write_temp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const fs::path path = fs::temp_directory_path() / (std::to_string(::getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(QuorvelDocExtract, PrintsPagesWordsAndBoxesAsJson) {
  const auto pdf = quorvel::pdf::testing::make_text_pdf(
      {{.width = 612, .height = 792, .runs = {{72, 100, "Patient Jane Doe was seen on the ward today, 12 May."}}}});
  const fs::path path = write_temp("digital.pdf", pdf);
  const DocRun r = run_doc("extract " + path.string());
  // Removed before the first ASSERT, which would leave the test early and skip a later cleanup.
  fs::remove(path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto json = quorvel::parse_json_strict(r.out);
  ASSERT_TRUE(json) << json.error();
  const auto& j = *json;
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  // Comparing vectors checks the order of the keys as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"pages", "combinedText", "pageCount", "ocrUsed"}));
  const auto& page = j["pages"][0];
  keys.clear();
  for (const auto& [k, v] : page.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"page", "widthPt", "heightPt", "mode", "text", "words"}));
  EXPECT_EQ(page["page"], 1);
  EXPECT_EQ(page["widthPt"], 612);
  EXPECT_EQ(page["mode"], "digital");
  EXPECT_EQ(page["text"], "Patient Jane Doe was seen on the ward today, 12 May.");
  // Words are counted from 0 in reading order: "Patient" is 0 and "Jane" is 1.
  const auto& jane = page["words"][1];
  EXPECT_EQ(jane["text"], "Jane");
  // This page has a text layer, so no recogniser scored the word.
  EXPECT_TRUE(jane["confidence"].is_null());
  const auto& box = jane["box"];
  // 72 pt from the left of a 612 pt page, near the top.
  EXPECT_GT(box["x"].get<double>(), 72.0 / 612);
  // y grows downwards from the top of the page, so the box's top edge must lie between 80 and 100
  // pt down, about 0.101 to 0.126 of the height.
  EXPECT_LT(box["y"].get<double>(), 100.0 / 792);
  EXPECT_GT(box["y"].get<double>(), 80.0 / 792);
  EXPECT_EQ(j["pageCount"], 1);
  EXPECT_EQ(j["ocrUsed"], false);
}

// Compares standard error in full, so a message that quoted the document's text would fail the
// test. The junk file begins with a PDF header but has no valid body, so it is read successfully
// and fails only when PDFium loads it.
TEST(QuorvelDocExtract, FailuresAreOneLineAndExitOne) {
  const std::string secret = "%PDF-1.4\nJane Doe 61031212345 not really a PDF";
  const fs::path junk = write_temp("junk.pdf", std::vector<std::uint8_t>(secret.begin(), secret.end()));
  struct Case {
    std::string args;
    std::string err;
  };
  const Case cases[] = {
      {"extract " + junk.string(),
       "quorvel-doc: PDFium error: Failed to load PDF from memory: file not in PDF format or corrupted\n"},
      {"extract /nonexistent/file.pdf", "quorvel-doc: cannot read /nonexistent/file.pdf\n"},
      {"extract " + fs::temp_directory_path().string(), "quorvel-doc: cannot read " + fs::temp_directory_path().string() + "\n"},
      {"extract", "quorvel-doc: usage: quorvel-doc extract FILE.pdf\n"},
  };
  for (const auto& c : cases) {
    const DocRun r = run_doc(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
  // Only the start of the usage line is checked, so adding a subcommand does not break this test.
  const DocRun unknown = run_doc("frobnicate");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err.rfind("quorvel-doc: usage:", 0), 0u);
  fs::remove(junk);
}

// A FIFO dropped as a text file, or a sparse log claiming gigabytes: the
// program answers at once with one line instead of waiting for a writer or
// reading the file.
TEST(QuorvelDocIngest, InputsThatAreNotOrdinaryFilesFailAtOnce) {
  const fs::path dir = fs::temp_directory_path() / ("quorvel-doc-inputs-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // No process ever opens the pipe for writing, so a plain blocking open for reading would hang
  // here.
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  std::ofstream(dir / "huge.log").close();
  // 3 << 30 is 3 GiB, or 3072 MiB, well above the 256 MiB limit. Extending the empty file sets its
  // size without writing that much data.
  fs::resize_file(dir / "huge.log", std::uint64_t{3} << 30);
  // The two subcommands word the same failure differently: `extract` reads through read_file,
  // which puts "cannot read PATH" in front, while `ingest` prints the library's message alone.
  const std::pair<std::string, std::string> cases[] = {
      {"ingest " + (dir / "pipe.txt").string(), "quorvel-doc: I/O error: not a regular file\n"},
      {"ingest " + (dir / "huge.log").string(), "quorvel-doc: file too large (more than 256 MiB)\n"},
      {"extract " + (dir / "pipe.txt").string(),
       "quorvel-doc: cannot read " + (dir / "pipe.txt").string() + ": not a regular file\n"},
      {"extract " + (dir / "huge.log").string(),
       "quorvel-doc: cannot read " + (dir / "huge.log").string() + ": file too large (more than 256 MiB)\n"},
  };
  for (const auto& [args, err] : cases) {
    const DocRun r = run_doc(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(r.err, err) << args;
  }
  fs::remove_all(dir);
}

}  // namespace

namespace {

// Through the real OCR sidecar: a scanned page is recognised, its words
// carry confidences and boxes on the picture.
TEST(QuorvelDocExtract, ScannedPageGoesThroughTheOcrSidecar) {
  // The page has no text of its own, only the picture, so the words can come only from
  // recognition.
  const auto pdf = quorvel::pdf::testing::with_scanned_text(quorvel::pdf::testing::make_text_pdf({{}}), 0,
                                                             "Hello Quorvel");
  const fs::path path = write_temp("scan.pdf", pdf);
  const DocRun r = run_doc("extract " + path.string());
  fs::remove(path);
  ASSERT_EQ(r.status, 0) << r.err;
  auto json = quorvel::parse_json_strict(r.out);
  ASSERT_TRUE(json) << json.error();
  const auto& page = (*json)["pages"][0];
  EXPECT_EQ(page["mode"], "ocr");
  EXPECT_EQ((*json)["ocrUsed"], true);
  // Looks for one word instead of the whole text, which leaves room for small recognition
  // differences.
  EXPECT_NE(page["text"].get<std::string>().find("Hello"), std::string::npos) << page["text"];
  ASSERT_FALSE(page["words"].empty());
  const auto& first = page["words"][0];
  EXPECT_FALSE(first["confidence"].is_null());
  // The picture covers x 72…432 pt and the top inch below 90 pt of an A4 page.
  const double x = first["box"]["x"].get<double>(), y = first["box"]["y"].get<double>();
  // PDF heights count up from the bottom while the box counts down from the top, hence the
  // subtraction from 841.89. The picture spans about 0.121 to 0.726 across and 0.107 to 0.192
  // down; the lower bounds allow 0.01 of slack for a box that starts slightly outside it.
  EXPECT_GT(x, 72 / 595.28 - 0.01);
  EXPECT_LT(x, 432 / 595.28);
  EXPECT_GT(y, (841.89 - 752) / 841.89 - 0.01);
  EXPECT_LT(y, (841.89 - 680) / 841.89);
}

}  // namespace
