// The sidecar program itself, on documents drawn at test time.
#include "fixtures.hpp"

#include <quorvel/testsupport/files.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

extern char** environ;

namespace quorvel_ocr::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct SidecarRun {
  int status = -1;
  std::string out;
  std::string err;
};

using quorvel::testsupport::read_file;

// A scratch folder that also writes the sidecar's input files.
class TempDir : public quorvel::testsupport::TempDir {
 public:
  TempDir() : quorvel::testsupport::TempDir("quorvel-ocr-sidecar") {}
  [[nodiscard]] fs::path file(const std::string& name, const std::string& bytes) const {
    quorvel::testsupport::write_file(path() / name, bytes);
    return path() / name;
  }
};

// Runs the sidecar with `input` on its standard input. With `hold_stdin`
// the input pipe stays open until the program has exited.
SidecarRun run_sidecar(const std::vector<std::string>& args, const std::string& input = "", bool hold_stdin = false,
                       const std::vector<std::string>& extra_env = {}) {
  TempDir dir;
  const fs::path in_file = dir.file("stdin", input), out_file = dir.path() / "out", err_file = dir.path() / "err";
  int hold[2] = {-1, -1};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (hold_stdin) {
    EXPECT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    posix_spawn_file_actions_adddup2(&fa, hold[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&fa, 0, in_file.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all{QUORVEL_OCR_SIDECAR};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_store(extra_env);
  for (char** e = environ; *e; ++e) env_store.emplace_back(*e);  // earlier entries win
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  SidecarRun run;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
    ::waitpid(pid, &run.status, 0);
  }
  posix_spawn_file_actions_destroy(&fa);
  if (hold_stdin) {
    ::close(hold[0]);
    ::close(hold[1]);
  }
  run.out = read_file(out_file);
  run.err = read_file(err_file);
  return run;
}

int exit_code(const SidecarRun& r) { return WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1; }

const std::string kUsage =
    "Usage: quorvel-ocr [--stdin | <path>] [--image] [--force-ocr] [--list-languages]\n";

const std::vector<std::string> kTrilingual{
    "Le patient habite Bruxelles depuis 2019.",
    "De patient woont in Gent sinds maandag.",
    "The patient lives in Brussels with Anna.",
};

// Every word inside the image, the line's confidence on each of its words.
void expect_sound_words(const Json& page) {
  ASSERT_TRUE(page.contains("words"));
  ASSERT_FALSE(page["words"].empty());
  for (const auto& w : page["words"]) {
    const double x = w["x"], y = w["y"], width = w["width"], height = w["height"];
    EXPECT_GE(x, 0.0);
    EXPECT_GE(y, 0.0);
    EXPECT_GT(width, 0.0);
    EXPECT_GT(height, 0.0);
    EXPECT_LE(x + width, 1.0);
    EXPECT_LE(y + height, 1.0);
    const double c = w["confidence"];
    EXPECT_GT(c, 0.0);
    EXPECT_LE(c, 1.0);
    EXPECT_EQ(w["text"].get<std::string>().find_first_of(" \t\n"), std::string::npos);
  }
}

// A little-endian TIFF with its image width and length entries rewritten.
std::string with_tiff_size(std::string tiff, std::uint16_t width, std::uint16_t height) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(tiff[at]) | static_cast<unsigned char>(tiff[at + 1]) << 8);
  };
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) tiff[at + i] = static_cast<char>(v >> (8 * i));
  };
  std::size_t ifd = 0;
  for (int i = 3; i >= 0; --i) ifd = ifd << 8 | static_cast<unsigned char>(tiff[4 + i]);
  const std::uint16_t entries = u16(ifd);
  for (std::size_t e = 0; e < entries; ++e) {
    const std::size_t at = ifd + 2 + 12 * e;
    const std::uint16_t tag = u16(at);
    if (tag != 256 && tag != 257) continue;
    put32(at + 8, tag == 256 ? width : height);  // a SHORT sits in the low half: same bytes
  }
  return tiff;
}

bool has_word(const Json& page, const std::string& text) {
  return std::any_of(page["words"].begin(), page["words"].end(),
                     [&](const Json& w) { return w["text"] == text; });
}

TEST(SidecarCommandLine, UsageAndFailureMessages) {
  const TempDir dir;
  std::string png = make_image(ImageFormat::Png, {"x"}, 64, 64);
  const std::string jpeg = make_image(ImageFormat::Jpeg, {"x"}, 64, 64);
  const std::string tiff = make_image(ImageFormat::Tiff, {"x"}, 64, 64);
  const std::string pdf = make_pdf({{{"x"}}});
  // A PNG header that declares 100000 x 100000 pixels.
  std::string huge_png = png.substr(0, 33);
  for (int i : {16, 20}) {
    huge_png[i] = 0; huge_png[i + 1] = 0x01; huge_png[i + 2] = static_cast<char>(0x86); huge_png[i + 3] = static_cast<char>(0xA0);
  }
  // The same declared for JPEG (frame header) and TIFF (image width and length).
  std::string huge_jpeg = jpeg;
  const auto sof = huge_jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  {
    for (std::size_t i : {sof + 5, sof + 7}) {
      huge_jpeg[i] = static_cast<char>(0xFD);
      huge_jpeg[i + 1] = static_cast<char>(0xE8);
    }
  }
  const std::string huge_tiff = with_tiff_size(tiff, 65535, 65535);
  const fs::path not_a_pdf = dir.file("notes.txt", "just some notes");
  const fs::path absurd = dir.file("absurd.pdf", make_pdf({{{"x"}, true, 14400, 14400}}));
  const fs::path fifo = dir.path() / "pipe.pdf";  // no writer: opening it to read would wait
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string want;
  };
  const std::vector<Case> cases{
      {"no arguments", {}, "", kUsage},
      {"only a flag", {"--force-ocr"}, "", kUsage},
      {"threshold without input", {"--ocr-threshold", "5"}, "", kUsage},
      {"text as an image", {"--image", "--stdin"}, "hello there", "Failed to decode image\n"},
      {"empty PDF input", {"--stdin"}, "", "Failed to parse PDF document\n"},
      {"text as a PDF", {not_a_pdf.string()}, "", "Failed to parse PDF document\n"},
      {"truncated PDF", {"--stdin"}, pdf.substr(0, 40), "Failed to parse PDF document\n"},
      {"page too large to render", {absurd.string(), "--force-ocr"}, "", "Failed to parse PDF document\n"},
      {"missing file",
       {(dir.path() / "missing.pdf").string()},
       "",
       "The input file could not be read: No such file or directory\n"},
      {"folder as input", {dir.path().string()}, "", "The input file could not be read: Is a directory\n"},
      {"FIFO as input", {fifo.string()}, "", "The input file could not be read: not a regular file\n"},
      {"truncated PNG", {"--image", "--stdin"}, png.substr(0, png.size() / 2), "Failed to decode image\n"},
      {"PNG declaring a huge size", {"--image", "--stdin"}, huge_png, "Failed to decode image\n"},
      {"truncated JPEG", {"--image", "--stdin"}, jpeg.substr(0, jpeg.size() / 2), "Failed to decode image\n"},
      {"JPEG declaring a huge size", {"--image", "--stdin"}, huge_jpeg, "Failed to decode image\n"},
      {"TIFF header only", {"--image", "--stdin"}, tiff.substr(0, 12), "Failed to decode image\n"},
      {"truncated TIFF", {"--image", "--stdin"}, tiff.substr(0, tiff.size() / 2), "Failed to decode image\n"},
      {"TIFF declaring a huge size", {"--image", "--stdin"}, huge_tiff, "Failed to decode image\n"},
      {"PNM declaring a huge size",
       {"--image", "--stdin"},
       "P6\n60000 60000\n255\n\x01\x02",
       "Failed to decode image\n"},
      {"PDF header then garbage", {"--stdin"}, "%PDF-1.7\n\x01\x02garbage\n%%EOF\n", "Failed to parse PDF document\n"},
  };
  for (const auto& c : cases) {
    const SidecarRun r = run_sidecar(c.args, c.input);
    EXPECT_EQ(exit_code(r), 1) << c.name;
    EXPECT_EQ(r.err, c.want) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
}

TEST(SidecarCommandLine, LanguageListIgnoresInputAndDoesNotWaitForIt) {
  const SidecarRun r = run_sidecar({"--list-languages", "--stdin", "--image"}, "", /*hold_stdin=*/true);
  EXPECT_EQ(exit_code(r), 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, R"(["en-US","fr-FR","fr-BE","nl-NL","nl-BE","de-DE"])");
}

TEST(SidecarCommandLine, LanguageListFollowsTheInstalledRecognitionData) {
  const TempDir only_english, nothing;
  const fs::path installed = "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata";
  ASSERT_TRUE(fs::exists(installed));
  fs::create_symlink(installed, only_english.path() / "eng.traineddata");

  const SidecarRun english = run_sidecar({"--list-languages"}, "", false, {"TESSDATA_PREFIX=" + only_english.path().string()});
  EXPECT_EQ(exit_code(english), 0);
  EXPECT_EQ(english.out, R"(["en-US"])");

  // No data at all: the list falls back to the fixed identifiers, but
  // recognition fails rather than returning an empty page.
  const std::string env = "TESSDATA_PREFIX=" + nothing.path().string();
  const SidecarRun none = run_sidecar({"--list-languages"}, "", false, {env});
  EXPECT_EQ(none.out, R"(["en-US","fr-FR","nl-NL","de-DE"])");
  const SidecarRun ocr = run_sidecar({"--image", "--stdin"}, make_image(ImageFormat::Png, {"x"}, 64, 64), false, {env});
  EXPECT_EQ(exit_code(ocr), 1);
  EXPECT_EQ(ocr.err, "Tesseract could not load its recognition languages\n");
  EXPECT_EQ(ocr.out, "");
}

TEST(SidecarImageMode, RecognisesEachImageFormat) {
  for (const auto format : {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Tiff, ImageFormat::Pnm}) {
    const SidecarRun r = run_sidecar({"--image", "--stdin"}, make_image(format, kTrilingual, 1240, 1754));
    ASSERT_EQ(exit_code(r), 0) << r.err << " format " << static_cast<int>(format);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find('\n'), std::string::npos);  // compact, one line
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["pageCount"], 1);
    EXPECT_EQ(doc["ocrUsed"], true);
    ASSERT_EQ(doc["pages"].size(), 1u);
    const Json& page = doc["pages"][0];
    EXPECT_EQ(page["page"], 1);
    EXPECT_EQ(page["mode"], "vision-ocr");
    EXPECT_EQ(page["widthPt"], 1240.0);
    EXPECT_EQ(page["heightPt"], 1754.0);
    EXPECT_EQ(doc["combinedText"], page["text"]);
    const std::string text = page["text"];
    // Three lines, top to bottom.
    const auto fr = text.find("Bruxelles"), nl = text.find("Gent"), en = text.find("Brussels");
    ASSERT_NE(fr, std::string::npos) << text;
    ASSERT_NE(nl, std::string::npos) << text;
    ASSERT_NE(en, std::string::npos) << text;
    EXPECT_LT(fr, nl);
    EXPECT_LT(nl, en);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    expect_sound_words(page);
    EXPECT_TRUE(has_word(page, "Anna."));  // punctuation stays with its word

    // The first line sits near the top: with a bottom-left origin its y is high.
    const Json& first = page["words"][0];
    EXPECT_EQ(first["text"], "Le");
    EXPECT_GT(first["y"].get<double>(), 0.8);
    // All words of a line share its confidence.
    std::size_t i = 1;
    while (page["words"][i]["text"] != "De") {
      EXPECT_EQ(page["words"][i]["confidence"], first["confidence"]);
      ++i;
    }
  }
}

// A scanner's multi-page TIFF: every page is read, none is dropped.
TEST(SidecarImageMode, EveryPageOfAMultiPageTiffIsRecognised) {
  const std::string tiff = make_tiff_pages({{"Patient Anna Janssens"}, {"Address Kerkstraat 12 Gent"}}, 1240, 877);
  const SidecarRun r = run_sidecar({"--image", "--stdin"}, tiff);
  ASSERT_EQ(exit_code(r), 0) << r.err;
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["pageCount"], 2);
  EXPECT_EQ(doc["ocrUsed"], true);
  ASSERT_EQ(doc["pages"].size(), 2u);
  EXPECT_EQ(doc["pages"][0]["page"], 1);
  EXPECT_EQ(doc["pages"][1]["page"], 2);
  EXPECT_EQ(doc["pages"][0]["text"], "Patient Anna Janssens");
  EXPECT_EQ(doc["pages"][1]["text"], "Address Kerkstraat 12 Gent");
  EXPECT_EQ(doc["pages"][1]["mode"], "vision-ocr");
  EXPECT_EQ(doc["pages"][1]["widthPt"], 1240.0);
  EXPECT_EQ(doc["combinedText"], "Patient Anna Janssens\fAddress Kerkstraat 12 Gent");
  expect_sound_words(doc["pages"][1]);
}

// Every page is recognised, so their number is bounded as a PDF's is; the
// count comes first, before any page is decoded.
TEST(SidecarImageMode, ATiffOfTooManyPagesIsRefused) {
  const SidecarRun r =
      run_sidecar({"--image", "--stdin"}, make_tiff_pages(std::vector<std::vector<std::string>>(1001), 8, 8));
  EXPECT_EQ(exit_code(r), 1);
  EXPECT_EQ(r.err, "Image has too many pages (more than 1000)\n");
  EXPECT_EQ(r.out, "");
}

TEST(SidecarImageMode, WordsAreRunsOfNonBlankCharacters) {
  const SidecarRun r = run_sidecar({"--image", "--stdin"}, make_image(ImageFormat::Png, {"Dossier:  48213 Janssens"}, 1240, 1754));
  ASSERT_EQ(exit_code(r), 0) << r.err;
  const Json page = Json::parse(r.out)["pages"][0];
  ASSERT_EQ(page["words"].size(), 3u) << page;
  EXPECT_EQ(page["words"][0]["text"], "Dossier:");
  EXPECT_EQ(page["words"][1]["text"], "48213");
  EXPECT_EQ(page["words"][2]["text"], "Janssens");
  EXPECT_EQ(page["words"][0]["confidence"], page["words"][2]["confidence"]);
  EXPECT_EQ(page["text"], "Dossier: 48213 Janssens");
}

// Tesseract reads "claire.verhoeven@example.be" as "claire." and
// "verhoeven@example.be", although the picture shows no blank after the full
// stop. The address comes out as one word, its box over both halves; a
// sentence's full stop before the next word, a wide blank and a line break
// are kept as drawn.
TEST(SidecarImageMode, AnAddressSplitAfterAFullStopIsOneWord) {
  const std::vector<std::string> lines{"E-mail : claire.verhoeven@example.be", "Le travail est fini. Nous partons.",
                                       "Ecrire a claire.", "verhoeven@example.be pour le suivi",
                                       "Adresse claire.          verhoeven@example.be"};
  for (const std::string& png : {make_image(ImageFormat::Png, lines, 1240, 1754), make_photo(lines, 0)}) {
    const SidecarRun r = run_sidecar({"--image", "--stdin"}, png);
    ASSERT_EQ(exit_code(r), 0) << r.err;
    const Json page = Json::parse(r.out)["pages"][0];
    EXPECT_EQ(page["text"],
              "E-mail : claire.verhoeven@example.be\nLe travail est fini. Nous partons.\nEcrire a claire.\n"
              "verhoeven@example.be pour le suivi\nAdresse claire. verhoeven@example.be");
    const Json* joined = nullptr;
    const Json* domain_half = nullptr;  // line 4's word, drawn the same size
    for (const Json& w : page["words"]) {
      if (w["text"] == "claire.verhoeven@example.be") joined = &w;
      if (w["text"] == "verhoeven@example.be" && !domain_half) domain_half = &w;
    }
    ASSERT_NE(joined, nullptr) << page["words"];
    ASSERT_NE(domain_half, nullptr) << page["words"];
    // The box reaches over "claire." too: 27 characters against 20.
    EXPECT_GT((*joined)["width"].get<double>(), 1.2 * (*domain_half)["width"].get<double>()) << *joined;
  }
}

TEST(SidecarImageMode, BlankImageGivesAnEmptyPage) {
  const SidecarRun r = run_sidecar({"--image", "--stdin"}, make_image(ImageFormat::Png, {}, 300, 200));
  ASSERT_EQ(exit_code(r), 0) << r.err;
  const Json page = Json::parse(r.out)["pages"][0];
  EXPECT_EQ(page["text"], "");
  EXPECT_TRUE(page["words"].empty());
  EXPECT_EQ(page["mode"], "vision-ocr");
}

// A letter's lines, each with one word that no other line has (letter case
// and punctuation aside), so that each line can be found.
using Letter = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> lines_of_letter(const Letter& letter) {
  std::vector<std::string> lines;
  for (const auto& [line, key] : letter) lines.push_back(line);
  return lines;
}

// Every line of `letter` was read, each once and in the order written.
void expect_lines_in_order(const Letter& letter, const std::string& text, const std::string& label) {
  std::vector<std::string> read;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    read.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const auto line_with = [&](const std::string& key) -> long {
    for (std::size_t i = 0; i < read.size(); ++i) {
      std::istringstream words(read[i]);
      for (std::string w; words >> w;) {
        std::erase_if(w, [](unsigned char c) { return std::ispunct(c) != 0; });
        std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return std::tolower(c); });
        if (w == key) return static_cast<long>(i);
      }
    }
    return -1;
  };
  long previous = -1;
  for (const auto& [line, key] : letter) {
    const long at = line_with(key);
    ASSERT_NE(at, -1) << label << ": '" << key << "' not read in\n" << text;
    EXPECT_GT(at, previous) << label << ": '" << key << "' out of order in\n" << text;
    previous = at;
  }
}

// A letter photographed slightly askew: every line comes out once, in the
// order it was written, whatever the lengths of its neighbours. (Sorting
// lines by their bottom edges puts a short line before the long line above
// it as soon as the skew drops the long line's end below the next line.)
TEST(SidecarImageMode, SkewedLetterReadsItsLinesInOrder) {
  const Letter letter{
      {"Bruxelles, le 14 novembre 2024", "novembre"},
      {"Madame Claire Verhoeven", "verhoeven"},
      {"Rue des Tanneurs 58", "tanneurs"},
      {"1000 Bruxelles", "1000"},
      {"Objet : votre rendez-vous de controle", "objet"},
      {"Chere Madame,", "chere"},
      {"Suite a votre consultation du deux mars, nous vous", "consultation"},
      {"proposons un nouveau rendez-vous.", "nouveau"},
      {"Il aura lieu le jeudi vingt et un mars a dix heures dans", "jeudi"},
      {"notre service.", "notre"},
      {"Merci de vous munir de votre carte d'identite et de la", "carte"},
      {"liste de vos medicaments.", "liste"},
      {"Veuillez agreer, Madame, nos salutations", "salutations"},
      {"distinguees.", "distinguees"},
      {"Docteur Anne Lambert", "lambert"},
      {"Service de cardiologie", "cardiologie"},
  };
  for (const double degrees : {2.0, 3.0, -2.5}) {
    const SidecarRun r = run_sidecar({"--image", "--stdin"}, make_photo(lines_of_letter(letter), degrees));
    ASSERT_EQ(exit_code(r), 0) << r.err;
    expect_lines_in_order(letter, Json::parse(r.out)["pages"][0]["text"], std::to_string(degrees) + " degrees");
  }
}

// Long lines close together, turned a few degrees: the page's layout
// analysis loses whole lines of such a page unless it is straightened
// first. Nothing may go missing (a line not read is a line the scrub never
// sees), and the boxes still describe the picture as it was given: a word's
// box covers that word's ink in the turned image, wherever it stands.
TEST(SidecarImageMode, SkewedLetterWithLongLinesLosesNoLine) {
  const Letter letter{
      {"Bruxelles, le 14 novembre 2024, a l'attention du service des admissions", "novembre"},
      {"Madame Claire Verhoeven, domiciliee Rue des Tanneurs 58 a 1000 Bruxelles", "verhoeven"},
      {"Objet : suivi de votre hospitalisation et de votre traitement en cours", "hospitalisation"},
      {"Suite a votre consultation du deux mars, nous vous proposons un rendez", "consultation"},
      {"vous le jeudi vingt et un mars a dix heures dans notre service de jour.", "jeudi"},
      {"Merci de vous munir de votre carte d'identite et de la liste complete", "carte"},
      {"de vos medicaments, ainsi que des resultats de vos dernieres analyses.", "medicaments"},
      {"Si vous ne pouvez pas venir, veuillez nous prevenir au moins deux jours", "prevenir"},
      {"a l'avance par telephone, afin que nous puissions proposer la plage a", "telephone"},
      {"un autre patient. Le parking de l'hopital est accessible depuis la rue", "parking"},
      {"Haute; l'entree principale se trouve en face de l'arret de tram Porte.", "tram"},
      {"Votre medecin traitant recevra une copie de ce courrier ainsi que le", "traitant"},
      {"compte rendu de la consultation, des que les examens seront termines.", "examens"},
      {"Nous restons a votre disposition pour toute question complementaire.", "disposition"},
      {"Veuillez agreer, Madame, l'expression de nos salutations distinguees.", "salutations"},
      {"Docteur Anne Lambert, service de cardiologie, Clinique Saint-Michel", "lambert"},
  };
  const std::vector<std::string> lines = lines_of_letter(letter);
  constexpr double kLeading = 16;
  // Words near opposite corners of the text, where a box turned about the
  // wrong centre or the wrong way lands furthest from its ink.
  const std::vector<std::pair<std::size_t, std::string>> known{{0, "Bruxelles,"}, {15, "Saint-Michel"}};
  for (const double degrees : {2.5, 3.0, -3.0}) {
    const std::string label = std::to_string(degrees) + " degrees";
    const SidecarRun r = run_sidecar({"--image", "--stdin"}, make_photo(lines, degrees, kLeading));
    ASSERT_EQ(exit_code(r), 0) << r.err;
    const Json page = Json::parse(r.out)["pages"][0];
    expect_lines_in_order(letter, page["text"], label);

    const double width = page["widthPt"], height = page["heightPt"];
    for (const auto& [line, word] : known) {
      const PixelRect ink = photo_ink_box(lines, degrees, kLeading, line, word);
      const auto box = std::find_if(page["words"].begin(), page["words"].end(),
                                    [&](const Json& w) { return w["text"] == word; });
      ASSERT_NE(box, page["words"].end()) << label << ": no box for " << word;
      // Sidecar boxes: fractions of the image, origin bottom-left.
      const double left = (*box)["x"].get<double>() * width;
      const double right = left + (*box)["width"].get<double>() * width;
      const double bottom = height - (*box)["y"].get<double>() * height;
      const double top = bottom - (*box)["height"].get<double>() * height;
      constexpr double kSlack = 4;  // pixels; the type is 30 high
      EXPECT_NEAR(left, ink.left, kSlack) << label << ": " << word;
      EXPECT_NEAR(right, ink.right, kSlack) << label << ": " << word;
      EXPECT_NEAR(top, ink.top, kSlack) << label << ": " << word;
      EXPECT_NEAR(bottom, ink.bottom, kSlack) << label << ": " << word;
    }
  }
}

std::string framed(const std::vector<std::string>& images) {
  std::string stream;
  for (const auto& image : images) stream += std::to_string(image.size()) + "\n" + image;
  return stream;
}

std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One run recognises many images: each answer is the document image mode
// prints for that image alone, on its own line, in input order.
TEST(SidecarImageStream, AnswersEachImageAsImageModeWould) {
  const std::vector<std::string> images{
      make_image(ImageFormat::Png, kTrilingual, 1240, 1754),
      make_image(ImageFormat::Png, {}, 300, 200),
      make_image(ImageFormat::Jpeg, {"Dossier:  48213 Janssens"}, 1240, 1754),
  };
  const SidecarRun r = run_sidecar({"--image-stream"}, framed(images));
  ASSERT_EQ(exit_code(r), 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back(), '\n');
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const SidecarRun alone = run_sidecar({"--image", "--stdin"}, images[i]);
    EXPECT_EQ(lines[i], alone.out) << "image " << i;
  }

  const SidecarRun empty = run_sidecar({"--image-stream"}, "");
  EXPECT_EQ(exit_code(empty), 0) << empty.err;
  EXPECT_EQ(empty.out, "");
}

TEST(SidecarImageStream, AFailureEndsTheRunAfterTheAnswersBeforeIt) {
  const std::string good = make_image(ImageFormat::Png, {"x"}, 64, 64);
  struct Case {
    const char* name;
    std::string input;
    std::string message;
  };
  const std::vector<Case> cases{
      {"undecodable image", framed({good, "not an image"}), "Failed to decode image\n"},
      {"cut short", framed({good}) + "100\nshort", "Invalid image stream: input ended inside an image\n"},
      {"bad length", framed({good}) + "12 \n", "Invalid image stream: bad length line\n"},
      {"length without end", framed({good}) + "12", "Invalid image stream: input ended inside a length line\n"},
      {"too long", framed({good}) + "268435457\n", "input too large (more than 256 MiB)\n"},
  };
  for (const auto& c : cases) {
    const SidecarRun r = run_sidecar({"--image-stream"}, c.input);
    EXPECT_EQ(exit_code(r), 1) << c.name;
    EXPECT_EQ(r.err, c.message) << c.name;
    EXPECT_EQ(lines_of(r.out).size(), 1u) << c.name;
  }
}

// Page 1: 30 visible characters of text layer; page 2: a picture of text;
// page 3: 29 visible characters, spread with blanks.
std::string three_page_pdf() {
  return make_pdf({
      {{"ABCDEFGHIJ KLMNOPQRST", "UVWXYZABCD"}, true},
      {kTrilingual, false},
      {{"ABCDEFGHIJ  KLMNOPQRST", "UVWXYZABC"}, true},
  });
}

TEST(SidecarPdfMode, ThresholdDecidesWhichPagesAreRecognised) {
  const TempDir dir;
  const fs::path file = dir.file("three.pdf", three_page_pdf());
  const SidecarRun r = run_sidecar({file.string(), "--ocr-threshold"});  // trailing flag: default 30
  ASSERT_EQ(exit_code(r), 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["pageCount"], 3);
  EXPECT_EQ(doc["ocrUsed"], true);
  ASSERT_EQ(doc["pages"].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(doc["pages"][i]["page"], i + 1);
    EXPECT_EQ(doc["pages"][i]["widthPt"], 612.0);
    EXPECT_EQ(doc["pages"][i]["heightPt"], 792.0);
  }
  const Json& digital = doc["pages"][0];
  EXPECT_EQ(digital["mode"], "digital");
  EXPECT_EQ(digital["text"], "ABCDEFGHIJ KLMNOPQRST\nUVWXYZABCD");
  EXPECT_TRUE(digital["words"].empty());

  const Json& scan = doc["pages"][1];
  EXPECT_EQ(scan["mode"], "vision-ocr");
  EXPECT_NE(scan["text"].get<std::string>().find("Brussels"), std::string::npos);
  expect_sound_words(scan);

  const Json& short_page = doc["pages"][2];
  EXPECT_EQ(short_page["mode"], "vision-ocr");
  EXPECT_FALSE(short_page["words"].empty());

  const std::string combined = doc["combinedText"];
  EXPECT_EQ(std::count(combined.begin(), combined.end(), '\f'), 2);
  EXPECT_EQ(combined, digital["text"].get<std::string>() + "\f" + scan["text"].get<std::string>() + "\f" +
                          short_page["text"].get<std::string>());
}

TEST(SidecarPdfMode, ForceAndNegativeThreshold) {
  const std::string pdf = three_page_pdf();
  // Only the text-layer pages: rendering them is what is checked here.
  const std::string text_only = make_pdf({{{"ABCDEFGHIJ KLMNOPQRST", "UVWXYZABCD and more"}, true}});
  const SidecarRun forced = run_sidecar({"--force-ocr", "--stdin"}, text_only);
  ASSERT_EQ(exit_code(forced), 0) << forced.err;
  const Json f = Json::parse(forced.out);
  EXPECT_EQ(f["ocrUsed"], true);
  EXPECT_EQ(f["pages"][0]["mode"], "vision-ocr");
  expect_sound_words(f["pages"][0]);

  // With -5 no page is short of text, so nothing is recognised, not even the scan.
  const SidecarRun none = run_sidecar({"--stdin", "--ocr-threshold", "-5"}, pdf);
  ASSERT_EQ(exit_code(none), 0) << none.err;
  const Json n = Json::parse(none.out);
  EXPECT_EQ(n["ocrUsed"], false);
  for (const auto& page : n["pages"]) {
    EXPECT_EQ(page["mode"], "digital");
    EXPECT_TRUE(page["words"].empty());
  }
  EXPECT_EQ(n["pages"][1]["text"], "");
}

TEST(SidecarPdfMode, StandardInputWinsOverAPath) {
  const TempDir dir;
  const fs::path other = dir.file("other.pdf", "not a pdf at all");
  const SidecarRun r = run_sidecar({other.string(), "--stdin"}, make_pdf({{{"Standard input page with plenty of text on it"}}}));
  ASSERT_EQ(exit_code(r), 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["pages"][0]["text"], "Standard input page with plenty of text on it");
}

// A PDF of the given objects (numbered from 1, the first the catalog), with
// its cross-reference table.
std::string raw_pdf(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// `pages` empty A4 pages.
std::string blank_pages_pdf(std::size_t pages) {
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (std::size_t i = 0; i < pages; ++i) {
    kids += std::to_string(i + 3) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return raw_pdf(objects);
}

// One page whose /Contents lists the same Flate stream `listed` times; the
// stream inflates to `zeros` bytes of zeros (compressed here a chunk at a
// time: about a thousand to one).
std::string repeated_stream_pdf(std::uint64_t zeros, int listed) {
  std::string deflated;
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
  std::vector<unsigned char> in(1 << 20, 0), out(1 << 16);
  for (std::uint64_t left = zeros;;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
    left -= n;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc = Z_OK;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, flush);
      deflated.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) {
      EXPECT_EQ(rc, Z_STREAM_END);
      break;
    }
  }
  deflateEnd(&z);
  std::string contents;
  for (int i = 0; i < listed; ++i) contents += "4 0 R ";
  return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents [" + contents + "] >>",
                  "<< /Length " + std::to_string(deflated.size()) + " /Filter /FlateDecode >>\nstream\n" + deflated +
                      "\nendstream"});
}

// One page whose content draws form 4, which draws the next form twice, and
// so on for `levels` forms.
std::string nested_forms_pdf(int levels) {
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /F "
                                   "4 0 R >> >> /Contents " +
                                       std::to_string(4 + levels) + " 0 R >>"};
  for (int i = 0; i < levels; ++i) {
    const bool last = i + 1 == levels;
    const std::string content = last ? "0 0 m 9 9 l S" : "/F Do /F Do";
    const std::string resources = last ? "" : "/Resources << /XObject << /F " + std::to_string(5 + i) + " 0 R >> >> ";
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] " + resources + "/Length " +
                      std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects.push_back("<< /Length 5 >>\nstream\n/F Do\nendstream");
  return raw_pdf(objects);
}

// One page drawing a JPEG 2000 image whose codestream declares 30000 × 30000.
std::string huge_jpx_pdf() {
  std::string siz = "\xFF\x4F\xFF\x51";
  auto be = [&](std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) siz.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  be(41, 2), be(0, 2), be(30000, 4), be(30000, 4), be(0, 4), be(0, 4), be(30000, 4), be(30000, 4), be(0, 4), be(0, 4);
  be(1, 2), be(0x070101, 3);
  return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im 4 0 R >> >> "
                  "/Contents 5 0 R >>",
                  "<< /Type /XObject /Subtype /Image /Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                  "/Filter /JPXDecode /Length " +
                      std::to_string(siz.size()) + " >>\nstream\n" + siz + "\nendstream",
                  "<< /Length 6 >>\nstream\n/Im Do\nendstream"});
}

// Three levels of one shared /Pages node listing the next 1000 times: a
// billion pages from five objects.
std::string shared_page_tree_pdf() {
  std::string kids[3];
  for (int level = 0; level < 3; ++level) {
    for (int i = 0; i < 1000; ++i) kids[level] += std::to_string(level + 3) + " 0 R ";
  }
  return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [" + kids[0] + "] /Count 1000000000 >>",
                  "<< /Type /Pages /Kids [" + kids[1] + "] /Count 1000000 >>",
                  "<< /Type /Pages /Kids [" + kids[2] + "] /Count 1000 >>",
                  "<< /Type /Page /MediaBox [0 0 595 842] >>"});
}

// Documents that would cost minutes are refused before any page is read.
TEST(SidecarLimits, DocumentsPastTheWorkLimitsAreRefused) {
  const TempDir dir;
  // 256 MiB and one byte, as a sparse file: nothing big is written.
  const fs::path huge = dir.file("huge.pdf", "");
  fs::resize_file(huge, (std::uintmax_t{256} << 20) + 1);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string want;
  };
  const std::vector<Case> cases{
      {"input past 256 MiB", {huge.string()}, "", "input too large (more than 256 MiB)\n"},
      {"2,000 blank pages", {"--stdin"}, blank_pages_pdf(2000), "PDF document has too many pages (more than 1000)\n"},
      {"a billion pages listed by shared nodes", {"--stdin"}, shared_page_tree_pdf(),
       "PDF document has too many pages (more than 1000)\n"},
      {"one 1 GiB stream listed four times", {"--stdin"}, repeated_stream_pdf(std::uint64_t{1} << 30, 4),
       "PDF page content too large\n"},
      {"a stream within the page limit listed 4,000 times", {"--stdin"}, repeated_stream_pdf(1 << 20, 4000),
       "PDF page content too large\n"},
      {"22 forms each drawing the next twice", {"--stdin"}, nested_forms_pdf(22),
       "PDF page 1: page draws forms, patterns and images more than 100000 times (each counted as often as it is "
       "drawn)\n"},
      {"a JPEG 2000 codestream of 30000 x 30000", {"--stdin"}, huge_jpx_pdf(),
       "PDF page 1: JPEG 2000 image of 30000 × 30000 pixels is over the limit of 150 million pixels or 32767 pixels "
       "a side\n"},
  };
  for (const auto& c : cases) {
    const SidecarRun r = run_sidecar(c.args, c.input);
    EXPECT_EQ(exit_code(r), 1) << c.name;
    EXPECT_EQ(r.err, c.want) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
  // Within the limits: a thousand pages, and a small stream listed often.
  for (const std::string& pdf : {blank_pages_pdf(1000), repeated_stream_pdf(1 << 16, 8)}) {
    const SidecarRun r = run_sidecar({"--stdin", "--ocr-threshold", "-5"}, pdf);
    EXPECT_EQ(exit_code(r), 0) << r.err;
  }
}

}  // namespace
}  // namespace quorvel_ocr::testing
