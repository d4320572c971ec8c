// quorvel-doc ingest, clean-pdf and clean-docx: output, exit status, and a
// failure that leaves nothing at OUT.
#include "commands.hpp"

#include <quorvel/base/json.hpp>
#include <quorvel/ingest/docx.hpp>

#include <quorvel/testsupport/files.hpp>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <filesystem>
#include <sstream>

namespace quorvel::tools::doc {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the tool inside the test process. `words` is taken by value and owns the characters that
// the views in `args` point to for the length of the call.
Outcome run(std::vector<std::string> words) {
  std::vector<std::string_view> args(words.begin(), words.end());
  std::ostringstream out, err;
  int status = run_doc_tool(args, out, err);
  return {status, out.str(), err.str()};
}

using testsupport::read_file;

class TextExports : public ::testing::Test {
 protected:
  void SetUp() override {
    text_ = (dir_ / "clean.txt").string();
    // The word PATIENT in this text also serves as a marker: the failure test looks for it to see
    // whether document text leaks into an error message.
    testsupport::write_file(text_, "Patient : [PATIENT]\nNé le [AGE: 45 ans]\n\nCher confrère,\n");
  }
  // Nothing but the input text in the folder: no output, no temporary file.
  void expect_only_input_left() { EXPECT_EQ(testsupport::names_in(dir_), std::vector<std::string>{"clean.txt"}); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  testsupport::TempDir folder_{"quorvel-doc"};
  // Initialised from `folder_`, so it must stay declared after it; members are built in
  // declaration order.
  const fs::path dir_ = folder_.path();
  std::string text_;
};

// Reads the document information back with qpdf, independently of the code that wrote it. A file
// without an /Info dictionary gives an empty map, which is what the `--no-info` case expects.
std::map<std::string, std::string> info_of(const std::string& bytes) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("out.pdf", bytes.data(), bytes.size());
  std::map<std::string, std::string> info;
  QPDFObjectHandle dict = pdf.getTrailer().getKey("/Info");
  if (dict.isDictionary())
    for (const auto& key : dict.getKeys()) info[key] = dict.getKey(key).getUTF8Value();
  return info;
}

TEST_F(TextExports, CleanPdfVariants) {
  struct Case {
    std::vector<std::string> flags;
    std::map<std::string, std::string> info;
  } cases[] = {
      {{}, {{"/Producer", "Quorvel"}, {"/Title", "Quorvel — Redacted Document (Offline)"}}},
      {{"--restored"}, {{"/Producer", "Quorvel"}, {"/Title", "Quorvel — Restored Document (Processed Locally)"}}},
      {{"--no-info"}, {}},
  };
  // Each case writes to the same out.pdf, so from the second on the command also has to replace an
  // existing file. The maps are compared whole: an additional entry, such as a creation date,
  // fails the test just as a missing one does.
  for (const auto& c : cases) {
    std::vector<std::string> words{"clean-pdf", text_, path("out.pdf")};
    words.insert(words.end(), c.flags.begin(), c.flags.end());
    Outcome o = run(words);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    std::string bytes = read_file(path("out.pdf"));
    ASSERT_TRUE(bytes.starts_with("%PDF-"));
    EXPECT_EQ(info_of(bytes), c.info);
  }
}

TEST_F(TextExports, CleanDocxIsTheWritersBytes) {
  Outcome o = run({"clean-docx", text_, path("out.docx")});
  ASSERT_EQ(o.status, 0) << o.err;
  // The expected bytes come from a second call of the exporter, so this holds only while equal
  // text gives equal bytes; a time stamp in the archive would break it.
  auto expected = ingest::export_clean_docx(read_file(text_));
  ASSERT_TRUE(expected);
  EXPECT_EQ(read_file(path("out.docx")), expected->view());
}

TEST_F(TextExports, FailuresPrintOneLineAndLeaveNothing) {
  struct Case {
    std::vector<std::string> words;
    std::string err_start;
  } cases[] = {
      {{"clean-pdf", path("missing.txt"), path("out.pdf")}, "quorvel-doc: cannot read "},
      {{"clean-docx", path("missing.txt"), path("out.docx")}, "quorvel-doc: cannot read "},
      {{"clean-pdf", text_, path("out.pdf"), "--restored", "--no-info"}, "quorvel-doc: usage: "},
      {{"clean-pdf", text_, path("out.pdf"), "--bold"}, "quorvel-doc: usage: "},
      {{"clean-docx", text_}, "quorvel-doc: usage: "},
      {{"clean-pdf", text_, path("no-such-folder/out.pdf")}, "quorvel-doc: cannot write "},
      {{"clean-docx", text_, path("no-such-folder/out.docx")}, "quorvel-doc: cannot write "},
      {{"ingest", path("clean.exe")}, "quorvel-doc: unsupported file format: exe"},
      {{"ingest"}, "quorvel-doc: usage: "},
  };
  // clean.exe is never created, so its case also pins the order of checks: the extension is
  // refused before a missing file is reported. The folder is checked after each case, so a
  // leftover is blamed on the command that made it.
  for (const auto& c : cases) {
    Outcome o = run(c.words);
    EXPECT_EQ(o.status, 1) << c.words[0];
    EXPECT_TRUE(o.err.starts_with(c.err_start)) << o.err;
    // Exactly one line end, so usage errors too must fit on a single line.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.err.find("PATIENT"), std::string::npos);
    EXPECT_EQ(o.out, "");
    expect_only_input_left();
  }
}

TEST_F(TextExports, IngestPrintsTheDocumentAsJson) {
  Outcome o = run({"ingest", text_});
  ASSERT_EQ(o.status, 0) << o.err;
  // Cuts off the last character, the line end after the JSON. Were it not printed, the closing
  // brace would be lost here and the parse would fail.
  auto json = parse_json_strict(o.out.substr(0, o.out.size() - 1));
  ASSERT_TRUE(json) << json.error();
  std::vector<std::string> keys;
  for (const auto& [key, value] : json->items()) keys.push_back(key);
  // A vector comparison, so the order of the keys counts as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"sourceKind", "pageCount", "ocrUsed", "text", "pages"}));
  EXPECT_EQ((*json)["sourceKind"], "PlainText");
  EXPECT_TRUE((*json)["pageCount"].is_null());
  EXPECT_EQ((*json)["ocrUsed"], false);
  EXPECT_EQ((*json)["text"], read_file(text_));
  EXPECT_EQ((*json)["pages"], Json::array());

  // Round trip: the exported .docx is read back by ingest. The expected text is the input without
  // its final line end, while the empty line in the middle survives.
  ASSERT_EQ(run({"clean-docx", text_, path("again.docx")}).status, 0);
  Outcome docx = run({"ingest", path("again.docx")});
  ASSERT_EQ(docx.status, 0) << docx.err;
  auto again = parse_json_strict(docx.out.substr(0, docx.out.size() - 1));
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["sourceKind"], "Docx");
  EXPECT_EQ((*again)["text"], "Patient : [PATIENT]\nNé le [AGE: 45 ans]\n\nCher confrère,");
}

}  // namespace
}  // namespace quorvel::tools::doc
