// --vault and --restore: the session placeholders instead of the engine's
// tags, and an AI answer restored from them.
#include "cli.hpp"

#include <quorvel/base/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace quorvel::tools {
namespace {

// The patient appears in a long form, "Madame Marie Dubois", and a short one, "Madame Dubois", so
// the tests can check that both share one placeholder.
constexpr std::string_view kLetter =
    "Concerne : Madame Marie Dubois\n"
    "NISS : 50.03.12-123.45\n"
    "E-mail : marie.dubois@example.be\n"
    "J'ai revu Madame Dubois le 10/03/2026.\n";

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun run(std::vector<std::string_view> args, std::string_view input) {
  std::istringstream in{std::string(input)};
  std::ostringstream out, err;
  const int status = run_scrub_tool(args, in, out, err);
  return {status, out.str(), err.str()};
}

// A file in the test's temporary folder, removed afterwards.
class AnswerFile {
 public:
  // The label keeps several files of one test apart, and the test's name keeps tests apart. It has
  // to be constructed inside a running test, as current_test_info() is null elsewhere.
  explicit AnswerFile(std::string_view bytes, std::string_view name = "answer")
      : path_(std::filesystem::temp_directory_path() /
              ("quorvel-vault-" + std::string(name) + "-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt")) {
    // The temporary stream is destroyed at the end of this statement, so the bytes are written and
    // the file closed before its path is handed out.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~AnswerFile() { std::filesystem::remove(path_); }
  [[nodiscard]] std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

TEST(ScrubToolVault, PrintsSessionPlaceholdersAndEntries) {
  const ToolRun r = run({"--vault", "--date", "2026-03-14"}, kLetter);
  ASSERT_EQ(r.status, 0) << r.err;
  const Json doc = Json::parse(r.out);
  ASSERT_EQ(doc.size(), 2u);
  EXPECT_EQ(doc.begin().key(), "cleanText");
  const std::string clean = doc["cleanText"];
  EXPECT_NE(clean.find("Concerne : [PATIENT_1]"), std::string::npos) << clean;
  EXPECT_NE(clean.find("revu [PATIENT_1] le"), std::string::npos) << clean;  // the title and surname link
  EXPECT_EQ(clean.find("Dubois"), std::string::npos) << clean;
  // The loop would pass without a single entry; this flag makes sure that [PATIENT_1] was met and
  // that it stands for the long form of the name.
  bool saw_patient = false;
  for (const Json& e : doc["entries"]) {
    EXPECT_EQ(e.begin().key(), "placeholder");
    EXPECT_NE(clean.find(e["placeholder"].get<std::string>()), std::string::npos);
    if (e["placeholder"] == "[PATIENT_1]") saw_patient = e["original"] == "Madame Marie Dubois";
  }
  EXPECT_TRUE(saw_patient) << r.out;
}

// Two placeholders belong to the session and two do not: [PATIENT] carries no number and
// [PATIENT_7] was not handed out for this letter. The unknown ones have to stay in the text as
// they are and be listed in order.
TEST(ScrubToolVault, RestoresAnAnswer) {
  const AnswerFile answer("Résumé pour [PATIENT_1] ([EMAIL_1]); [PATIENT] et [PATIENT_7] restent.");
  const ToolRun r = run({"--vault", "--restore", answer.path()}, kLetter);
  ASSERT_EQ(r.status, 0) << r.err;
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["restoredText"],
            "Résumé pour Madame Marie Dubois (marie.dubois@example.be); [PATIENT] et [PATIENT_7] restent.");
  ASSERT_EQ(doc["restorations"].size(), 2u);
  // Each "é" in "Résumé" takes two bytes in UTF-8 but one UTF-16 unit, which accounts for the
  // difference of 2.
  EXPECT_EQ(doc["restorations"][0]["startByte"], 14);  // "Résumé pour " is 14 bytes, 12 units
  EXPECT_EQ(doc["restorations"][0]["startUtf16"], 12);
  ASSERT_EQ(doc["unknownPlaceholders"].size(), 2u);
  EXPECT_EQ(doc["unknownPlaceholders"][0]["placeholder"], "[PATIENT]");
  EXPECT_EQ(doc["unknownPlaceholders"][1]["placeholder"], "[PATIENT_7]");
}

TEST(ScrubToolVault, Failures) {
  const AnswerFile not_utf8("caf\xC3");
  struct Case {
    std::vector<std::string_view> args;
    int status;
    std::string message;
  };
  // The cases store views, so each path needs a named string that lives until the loop below is
  // done.
  const std::string bad_path = not_utf8.path();
  // A folder opens like a file but fails on the first read.
  const std::string folder = std::filesystem::temp_directory_path().string();
  // A FIFO without a writer would block the read; a sparse file claims more
  // than it holds and is refused from its size.
  const AnswerFile fifo("", "fifo");
  // AnswerFile has made a regular file at this path and mkfifo fails on an existing one, so it is
  // removed first. The object still deletes the FIFO when the test ends.
  std::filesystem::remove(fifo.path());
  ASSERT_EQ(::mkfifo(fifo.path().c_str(), 0600), 0);
  const AnswerFile sparse("", "sparse");
  // An apparent size of 3 GiB, 48 times the limit.
  std::filesystem::resize_file(sparse.path(), std::uint64_t{3} << 30);
  const std::string fifo_path = fifo.path(), sparse_path = sparse.path();
  // "--restore" without "--vault" is refused while parsing, so answer.txt need not exist. The
  // cases with status 1 get as far as the answer file, since the letter itself scrubs without
  // error.
  const Case cases[] = {
      {{"--vault", "--restore", fifo_path}, 1, "cannot read " + fifo_path + ": not a regular file\n"},
      {{"--vault", "--restore", sparse_path}, 1, ": input too large (more than 64 MiB)\n"},
      {{"--restore", "answer.txt"}, 2, "--restore needs --vault"},
      {{"--vault", "--restore"}, 2, "needs a value"},
      {{"--vault", "--restore", "/nonexistent/quorvel/answer.txt"}, 1, "cannot read"},
      {{"--vault", "--restore", bad_path}, 1, "not valid UTF-8"},
      {{"--vault", "--restore", folder}, 1, "cannot read"},
  };
  for (const Case& c : cases) {
    const ToolRun r = run(c.args, kLetter);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The answer file is read and checked before any JSON is started, so no half-written object
    // may appear.
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

}  // namespace
}  // namespace quorvel::tools
