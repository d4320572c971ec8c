// Finding and binding the library, run for real: the probe program is copied
// into folder layouts with the library (or something else) at the candidate
// places, and its own executable path decides what it finds.
#include <quorvel/pdf/pdfium_loader.hpp>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace quorvel::pdf {
namespace {

namespace fs = std::filesystem;

// A throwaway application folder with its own copy of the probe. The process id keeps parallel
// test processes apart and the counter keeps apart the layouts of one process.
class LayoutDir {
 public:
  LayoutDir() {
    root_ = fs::temp_directory_path() / ("quorvel-pdfium-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(bin());
    fs::copy_file(QUORVEL_PDF_PROBE, bin() / "probe");
  }
  ~LayoutDir() {
    // The overload with an error code keeps a failed clean-up from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path bin() const { return root_ / "Contents" / "MacOS"; }
  // Takes the place from the loader's own list, so the indices 0 to 3 used by the tests follow its
  // search order.
  fs::path candidate(int i) const { return pdfium_loader::pdfium_candidate_paths(bin())[static_cast<std::size_t>(i)]; }
  // Some candidates lie in folders that don't exist yet. copy_file throws when the target exists,
  // so a place can be filled once per layout.
  void put(int i, const fs::path& from) const {
    fs::create_directories(candidate(i).parent_path());
    fs::copy_file(from, candidate(i));
  }
  void put_text(int i, const std::string& text) const {
    fs::create_directories(candidate(i).parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the probe runs.
    std::ofstream(candidate(i)) << text;
  }
  // The probe's output line.
  std::string run() const {
    std::string out;
    FILE* p = ::popen((bin() / "probe").c_str(), "r");
    if (!p) return "popen failed";
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    ::pclose(p);
    // Drops the final newline so that the tests can compare the whole line for equality.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

 private:
  static inline int counter_ = 0;
  fs::path root_;
};

TEST(PdfiumLoader, CandidatesInSearchOrderJoinedAsWritten) {
  const auto c = pdfium_loader::pdfium_candidate_paths("/app/Contents/MacOS");
  EXPECT_EQ(c[0], "/app/Contents/MacOS/libpdfium.so");
  EXPECT_EQ(c[1], "/app/Contents/MacOS/resources/pdfium/libpdfium.so");
  // The ".." stays in the path. The probe's "loaded" line is compared with this spelling, so
  // tidying the path would break that comparison.
  EXPECT_EQ(c[2], "/app/Contents/MacOS/../Resources/resources/pdfium/libpdfium.so");
  EXPECT_EQ(c[3], "/app/Contents/MacOS/../Resources/libpdfium.so");
}

TEST(PdfiumLoader, MissingLibraryNamesTheFileNotAPath) {
  LayoutDir dir;
  EXPECT_EQ(dir.run(),
            "PDFium initialization error: Bundled PDFium library (libpdfium.so) not found in application bundle");
}

TEST(PdfiumLoader, FindsTheFirstExistingCandidate) {
  {
    LayoutDir dir;
    dir.put(3, QUORVEL_PDFIUM_SHIM);
    EXPECT_EQ(dir.run(), "loaded " + dir.candidate(3).string());
  }
  {
    LayoutDir dir;
    dir.put(3, QUORVEL_PDFIUM_SHIM);
    // Placed after candidate 3 and still the one loaded: the position in the list decides, not the
    // order of copying.
    dir.put(1, QUORVEL_PDFIUM_SHIM);
    EXPECT_EQ(dir.run(), "loaded " + dir.candidate(1).string());
  }
}

TEST(PdfiumLoader, AFileThatIsNoLibraryOrNotPdfiumFailsToBind) {
  {
    LayoutDir dir;
    dir.put_text(0, "not a shared library");
    const std::string prefix = "PDFium initialization error: Failed to bind PDFium at " + dir.candidate(0).string() + ": ";
    const std::string out = dir.run();
    EXPECT_EQ(out.rfind(prefix, 0), 0u) << out;
    // The reason comes from the system's loader and varies, so the test asks just that some text
    // follows the prefix.
    EXPECT_GT(out.size(), prefix.size());
  }
  {
    LayoutDir dir;
    // This one loads as a library but lacks the first entry point the loader looks up.
    dir.put(0, QUORVEL_EMPTY_LIBRARY);
    dir.put(1, QUORVEL_PDFIUM_SHIM);  // found second: no fallback to it
    EXPECT_EQ(dir.run(), "PDFium initialization error: Failed to bind PDFium at " + dir.candidate(0).string() +
                             ": missing entry point FPDF_InitLibrary");
  }
}

TEST(PdfiumLoader, ASecondInstanceWaitsForTheFirstToBeReleased) {
  std::mutex m;
  std::vector<std::string> events;
  auto log = [&](std::string e) {
    std::lock_guard lock(m);
    events.push_back(std::move(e));
  };
  std::atomic<bool> first_loaded{false};
  std::thread first([&] {
    auto pdfium = pdfium_loader::load_pdfium();
    ASSERT_TRUE(pdfium) << pdfium.error().message();
    log("first loaded");
    // Set once the first instance is held, so the second thread can't ask for the library before
    // that.
    first_loaded = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // room for the second to barge in
    // Logged while the instance is still alive; it is released when the lambda returns. If the
    // second load didn't wait, its entry would land before this one.
    log("first releasing");
  });
  std::thread second([&] {
    while (!first_loaded) std::this_thread::yield();
    auto pdfium = pdfium_loader::load_pdfium();
    ASSERT_TRUE(pdfium) << pdfium.error().message();
    log("second loaded");
  });
  first.join();
  second.join();
  EXPECT_EQ(events, (std::vector<std::string>{"first loaded", "first releasing", "second loaded"}));
}

TEST(PdfiumLoader, InstancesComeAndGoOneAfterAnother) {
  for (int i = 0; i < 3; ++i) {
    auto pdfium = pdfium_loader::load_pdfium();
    ASSERT_TRUE(pdfium) << pdfium.error().message();
    const std::string text = "%PDF-1.4\n";
    // Bytes that are no document must be refused in each round, which shows that a new instance
    // still answers calls. A release that kept the library locked would hang the second round.
    EXPECT_FALSE(pdfium->load_document({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  }
}

}  // namespace
}  // namespace quorvel::pdf
