// Scratch folders and whole files for tests: a folder of the test's own
// under the system's temporary folder, removed with its contents, and the
// plain reads and writes that set up inputs and inspect outputs.
//
//   quorvel::testsupport::TempDir dir("quorvel-ingest");
//   write_file(dir.path() / "in/letter.txt", "Jan Peeters");   // makes "in"
//   run(dir.path() / "in/letter.txt", dir.path() / "out.txt");
//   EXPECT_EQ(read_file(dir.path() / "out.txt"), "[PATIENT]");
//   EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in", "out.txt"}));
//
// Part of quorvel_testsupport, which tests and benchmarks link; never the product.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testsupport {

class TempDir {
 public:
  // A new folder "<temporary folder>/<prefix>-XXXXXX"; throws if none can be made.
  explicit TempDir(std::string_view prefix = "quorvel-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` as the whole file, making its parent folders; throws on failure.
void write_file(const std::filesystem::path& path, std::string_view bytes);
// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// The names in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

}  // namespace quorvel::testsupport
