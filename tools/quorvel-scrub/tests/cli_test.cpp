/*
 * Runs the whole program in process: run_scrub_tool gets string streams in place of the standard
 * ones, so each test can compare the exit status and both outputs. Argument parsing is also tested
 * directly through parse_scrub_args and effective_preset. Two hand-made stream buffers supply what
 * a string stream cannot: a read that fails, and an input past the size limit that is never held
 * whole by the test.
 */
#include "cli.hpp"

#include <quorvel/base/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace quorvel::tools {
namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

// `args` holds views, so a computed string such as a temporary path has to stay alive in the
// caller until this returns.
ToolRun run(std::vector<std::string_view> args, std::string input) {
  std::istringstream in(std::move(input));
  std::ostringstream out, err;
  int status = run_scrub_tool(args, in, out, err);
  return {status, out.str(), err.str()};
}

TEST(ScrubTool, ParsesItsFlags) {
  std::vector<std::string_view> argv{"--pack", "school", "--date", "2024-03-07", "--date-mode", "relative"};
  auto args = parse_scrub_args(argv);
  ASSERT_TRUE(args);
  EXPECT_EQ(args->pack, "school");
  EXPECT_EQ(args->date, (core::CalendarDate{2024, 3, 7}));
  EXPECT_EQ(args->date_mode, core::ClinicalDateMode::Relative);
  const packs::PackRegistry registry = packs::PackRegistry::builtin();
  // The preset is absent here because the school pack has no default. In the last check of this
  // test it is absent because --no-preset suppresses "be-gp", which the medical pack would
  // otherwise get.
  EXPECT_EQ(effective_preset(*args, registry), std::nullopt);

  auto defaults = parse_scrub_args({});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(effective_preset(*defaults, registry), "be-gp");
  std::vector<std::string_view> alone{"--no-preset"};
  EXPECT_EQ(effective_preset(*parse_scrub_args(alone), registry), std::nullopt);
}

// Status 2 stands for arguments refused while parsing, status 1 for a pack, preset, model or text
// that fails later.
TEST(ScrubTool, Failures) {
  struct Case {
    std::vector<std::string_view> args;
    std::string input;
    int status;
    std::string_view message;
  };
  // Some inputs are nearly right: 2024-02-30 has the proper shape but names no real day, 24-2-3
  // lacks the padding, "Relative" shows that mode names are case-sensitive, and the text "caf\xC3"
  // ends after the first byte of a two-byte character.
  const Case cases[] = {
      {{"--frobnicate"}, "x", 2, "unknown option"},
      {{"--pack"}, "x", 2, "needs a value"},
      {{"--date", "2024-02-30"}, "x", 2, "YYYY-MM-DD"},
      {{"--date", "24-2-3"}, "x", 2, "YYYY-MM-DD"},
      {{"--date-mode", "Relative"}, "x", 2, "month_year or relative"},
      {{"--preset", "be-gp", "--no-preset"}, "x", 2, "exclude each other"},
      {{"--pack", "nope"}, "x", 1, "unknown domain pack"},
      {{"--preset", "nope"}, "x", 1, "nope"},
      {{"--model", "/nonexistent/model"}, "x", 1, "model directory or required artifact not found: /nonexistent/model/tokenizer.json"},
      {{}, "caf\xC3", 1, "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    ToolRun r = run(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

// A stream whose first read fails the way a file buffer does on EISDIR.
struct FailingBuffer : std::streambuf {
  // Reached on the very first read, because a new stream buffer has an empty get area.
  int_type underflow() override { throw std::ios_base::failure("read error"); }
};

TEST(ScrubTool, AnUnreadableInputIsAnErrorNotAnEmptyText) {
  FailingBuffer buffer;
  std::istream in(&buffer);
  std::ostringstream out, err;
  // The default arguments name a pack and no model, so the setup succeeds and the failure can come
  // from the read alone.
  EXPECT_EQ(run_scrub_tool({}, in, out, err), 1);
  EXPECT_EQ(err.str(), "quorvel-scrub: cannot read standard input\n");
  EXPECT_TRUE(out.str().empty());
}

// `size` bytes of one letter, made as they are read.
struct GeneratedBuffer : std::streambuf {
  explicit GeneratedBuffer(std::size_t size) : left(size) {}
  // Offers the next block through setg and returns its first byte without consuming it. For 64 MiB
  // + 1 bytes that makes 16,384 full blocks of 4096 and one block of a single byte.
  int_type underflow() override {
    if (left == 0) return traits_type::eof();
    const std::size_t n = std::min(left, sizeof block);
    left -= n;
    setg(block, block, block + n);
    return traits_type::to_int_type(block[0]);
  }
  std::size_t left;
  char block[4096] = {};
};

TEST(ScrubTool, InputsPastTheLimitAreRefused) {
  // One byte past the limit: 1024 chunks of 64 KiB fill it exactly and still pass, and the single
  // byte after them triggers the refusal.
  GeneratedBuffer buffer((std::size_t{64} << 20) + 1);
  std::istream in(&buffer);
  std::ostringstream out, err;
  EXPECT_EQ(run_scrub_tool({}, in, out, err), 1);
  EXPECT_EQ(err.str(), "quorvel-scrub: standard input too large (more than 64 MiB)\n");
  EXPECT_TRUE(out.str().empty());

  // The answer file of --restore: a sparse file, so nothing big is written.
  const auto answer = std::filesystem::temp_directory_path() / "quorvel-scrub-huge-answer.txt";
  // resize_file needs an existing file, so an empty one is created and closed first.
  std::ofstream(answer).close();
  std::filesystem::resize_file(answer, (std::uintmax_t{64} << 20) + 1);
  const std::string path = answer.string();
  const ToolRun r = run({"--vault", "--restore", path}, "Jean Dupont");
  std::filesystem::remove(answer);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quorvel-scrub: " + path + ": input too large (more than 64 MiB)\n");
}

TEST(ScrubTool, PrintsOneJsonObject) {
  std::vector<std::string_view> args{"--date", "2026-03-14"};
  ToolRun r = run(args, "NISS : 85.07.30-033.28\n");
  // ASSERT rather than EXPECT, so that the lines below do not index into the output of a failed
  // run.
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.back(), '\n');
  auto doc = parse_json_strict(r.out.substr(0, r.out.size() - 1));
  ASSERT_TRUE(doc) << doc.error();
  std::vector<std::string> keys;
  for (auto it = doc->begin(); it != doc->end(); ++it) keys.push_back(it.key());
  // Compared as a sequence, so the order of the keys counts as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"cleanText", "spans", "pass1Ms", "pass2Ms", "directCount", "indirectCount"}));
  EXPECT_EQ((*doc)["cleanText"], "NISS : [NISS]\n");
  ASSERT_EQ((*doc)["spans"].size(), 1u);
  EXPECT_EQ((*doc)["spans"][0]["kind"], "NISS");
  EXPECT_EQ((*doc)["directCount"], 1);
}

// --pack auto: the app's choice for a new user, named on standard error
// after the result; a text of no clear domain gets the general pack.
TEST(ScrubTool, AutoPackChoosesFromTheText) {
  struct Case {
    std::string text;
    std::string_view note;
  };
  const Case cases[] = {
      {"Cher confrère, je vous adresse ma patiente pour une échographie abdominale. Diagnostic : diabète de type 2, "
       "hypertension. Traitement : metformine 500 mg. Anamnèse : douleurs abdominales. Examen clinique normal.\n",
       "quorvel-scrub: pack medical (automatic)\n"},
      {"Bonjour, à demain.\n", "quorvel-scrub: pack general (automatic)\n"},
  };
  for (const auto& c : cases) {
    ToolRun r = run({"--pack", "auto", "--date", "2026-03-14"}, c.text);
    ASSERT_EQ(r.status, 0) << r.err;
    // Compares all of standard error, so the note has to be the one thing written there.
    EXPECT_EQ(r.err, c.note);
    EXPECT_TRUE(parse_json_strict(r.out.substr(0, r.out.size() - 1))) << r.out;
  }
  // A model that cannot load is still one error line, and no note.
  ToolRun bad = run({"--pack", "auto", "--model", "/nonexistent/model"}, "x");
  // With "auto" the model is loaded after pack detection but before the note is printed, which is
  // why the error stands alone.
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
  EXPECT_TRUE(bad.out.empty());
}

}  // namespace
}  // namespace quorvel::tools
