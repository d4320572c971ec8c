/*
 * Runs the file helpers against real files, links, pipes and system paths, each test in a folder
 * of its own that goes when the test ends. The reading tests cover the size limit and the refusal
 * of anything but regular files. The writing tests check the target's content and then, in several
 * cases, the folder listing, which would show a temporary file left behind. Plain stream helpers
 * prepare and inspect files so that a fault in the code under test cannot hide itself.
 */
#include <quorvel/base/file.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {
namespace fs = std::filesystem;

class TempDir {
 public:
  // mkdtemp writes the chosen name over the X characters, so it needs a string it may change. A
  // constructor cannot use ASSERT, hence the abort.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quorvel-file-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    // The overload with an error code keeps a failed clean-up from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_plain(const fs::path& path, const std::string& bytes) {
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before the
  // caller goes on.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_plain(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting makes the lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SizeText, NamesTheLargestWholeUnit) {
  // A unit is used only if it divides the size evenly: 1 MiB + 1024 bytes is 1025 KiB, while 1000
  // stays in bytes.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {mebibytes(256), "256 MiB"}, {mebibytes(1), "1 MiB"}, {64 << 10, "64 KiB"},
      {1000, "1000 bytes"},        {1, "1 byte"},           {mebibytes(1) + 1024, "1025 KiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(size_text(bytes), text) << bytes;
}

TEST(ReadWholeFile, ReadsOrdinaryFilesWhole) {
  TempDir dir;
  // Lengths 0, 1 and 200003 are among these, all below the limit of 1 MiB. The mixed line ends
  // show that nothing is translated.
  const std::string cases[] = {"", "x", "line one\r\nline two\n", std::string(200000, 'a') + "end"};
  for (const std::string& content : cases) {
    write_plain(dir.path() / "f", content);
    auto bytes = read_whole_file(dir.path() / "f", mebibytes(1));
    ASSERT_TRUE(bytes) << bytes.error().message();
    EXPECT_EQ(bytes->view(), content);
  }
}

TEST(ReadWholeFile, AcceptsExactlyTheLimitAndRefusesOneByteMore) {
  TempDir dir;
  write_plain(dir.path() / "at", std::string(4096, 'a'));
  write_plain(dir.path() / "over", std::string(4097, 'a'));
  EXPECT_TRUE(read_whole_file(dir.path() / "at", 4096));
  auto over = read_whole_file(dir.path() / "over", 4096);
  ASSERT_FALSE(over);
  // The error carries the limit, not the file's size, and the message is built from it: 4096 gives
  // 4 KiB.
  EXPECT_EQ(over.error(), (FileReadError{FileReadError::Kind::TooLarge, 0, 4096}));
  EXPECT_EQ(over.error().message(), "file too large (more than 4 KiB)");
}

// Files under /proc report a size of 0 and still hold bytes: the reader must
// not trust the size, and still stop at the limit.
TEST(ReadWholeFile, ReadsFilesThatReportNoSizeUpToTheLimit) {
  auto status = read_whole_file("/proc/self/status", mebibytes(1));
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_NE(status->view().find("Name:"), std::string_view::npos);
  // With 16 bytes allowed the limit must be noticed while reading, as the reported size of 0 gives
  // no warning.
  auto small = read_whole_file("/proc/self/status", 16);
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error().kind, FileReadError::Kind::TooLarge);
}

// A sparse file claims gigabytes it does not hold; it is refused from its
// size alone, before anything is read or allocated.
TEST(ReadWholeFile, RefusesALargeSparseFileWithoutReadingIt) {
  TempDir dir;
  const fs::path huge = dir.path() / "huge.log";
  write_plain(huge, "");
  // Sets the length to 3 GiB without writing data, well above the 256 MiB limit.
  fs::resize_file(huge, std::uint64_t{3} << 30);
  auto bytes = read_whole_file(huge, mebibytes(256));
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message(), "file too large (more than 256 MiB)");
}

TEST(ReadWholeFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
  TempDir dir;
  const fs::path fifo = dir.path() / "pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder.txt");
  struct Case {
    fs::path path;
    FileReadError error;
    std::string text;
  };
  // The middle number is the system's error code. Where it is 0 the text is the reader's own; with
  // EISDIR or ENOENT it is the system's wording.
  const Case cases[] = {
      {fifo, {FileReadError::Kind::NotRegularFile, 0, 0}, "not a regular file"},  // no writer: would block
      {"/dev/zero", {FileReadError::Kind::NotRegularFile, 0, 0}, "not a regular file"},  // would never end
      {dir.path() / "folder.txt", {FileReadError::Kind::NotRegularFile, EISDIR, 0}, "Is a directory"},
      {dir.path() / "missing.txt", {FileReadError::Kind::CannotOpen, ENOENT, 0}, "No such file or directory"},
  };
  for (const Case& c : cases) {
    auto bytes = read_whole_file(c.path, mebibytes(1));
    ASSERT_FALSE(bytes) << c.path;
    EXPECT_EQ(bytes.error(), c.error) << c.path;
    EXPECT_EQ(bytes.error().message(), c.text) << c.path;
  }
}

// What counts is the file the link leads to, not the link: the same call accepts one link and
// refuses the other.
TEST(ReadWholeFile, FollowsALinkToARegularFileButNotToAFifo) {
  TempDir dir;
  write_plain(dir.path() / "real.txt", "content");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir.path() / "real.txt", dir.path() / "to-real.txt");
  fs::create_symlink(dir.path() / "fifo", dir.path() / "to-fifo.txt");
  auto real = read_whole_file(dir.path() / "to-real.txt", 100);
  ASSERT_TRUE(real);
  EXPECT_EQ(real->view(), "content");
  auto fifo = read_whole_file(dir.path() / "to-fifo.txt", 100);
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error().kind, FileReadError::Kind::NotRegularFile);
}

TEST(OpenRegularFile, GivesTheSizeAndReadsInPieces) {
  TempDir dir;
  write_plain(dir.path() / "f", "abcdefghij");
  auto file = open_regular_file(dir.path() / "f");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size, 10u);
  // Smaller than the ten bytes of the file, so several reads are needed; a result of 0 marks the
  // end.
  char piece[4];
  std::string all;
  for (;;) {
    auto got = read_some(file->fd, piece);
    ASSERT_TRUE(got);
    if (*got == 0) break;
    all.append(piece, *got);
  }
  EXPECT_EQ(all, "abcdefghij");
}

TEST(WriteFileAtomically, CreatesOrReplacesTheWholeFileAndLeavesNothingElse) {
  TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  ASSERT_TRUE(write_file_atomically(target, "first, longer text"));
  EXPECT_EQ(read_plain(target), "first, longer text");
  // Shorter than the first text, so any tail left over from it would show.
  ASSERT_TRUE(write_file_atomically(target, "second"));
  EXPECT_EQ(read_plain(target), "second");
  ASSERT_TRUE(write_file_atomically(target, ""));
  EXPECT_EQ(read_plain(target), "");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST(WriteFileAtomically, GivesTheNewFileTheUsualPermissions) {
  TempDir dir;
  // With this mask the usual 0666 becomes 0644, the permissions expected below. The mask belongs
  // to the whole process and is put back right after the write.
  const mode_t previous = ::umask(022);
  ASSERT_TRUE(write_file_atomically(dir.path() / "out.txt", "x"));
  ::umask(previous);
  EXPECT_EQ(fs::status(dir.path() / "out.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(WriteFileAtomically, ReplacesALinkAtTheDestinationInsteadOfWritingThroughIt) {
  TempDir dir;
  write_plain(dir.path() / "elsewhere.txt", "untouched");
  fs::create_symlink(dir.path() / "elsewhere.txt", dir.path() / "out.txt");
  ASSERT_TRUE(write_file_atomically(dir.path() / "out.txt", "new"));
  EXPECT_FALSE(fs::is_symlink(dir.path() / "out.txt"));
  EXPECT_EQ(read_plain(dir.path() / "out.txt"), "new");
  // Writing through the link would have changed this file; replacing the link leaves it alone.
  EXPECT_EQ(read_plain(dir.path() / "elsewhere.txt"), "untouched");
}

TEST(WriteFileAtomically, KeepsANameOfTheLongestAllowedLength) {
  TempDir dir;
  // 251 + 4 = 255 bytes, the usual limit for one name on Linux. A temporary name made by
  // lengthening this one would not fit.
  const fs::path target = dir.path() / (std::string(251, 'n') + ".txt");
  ASSERT_TRUE(write_file_atomically(target, "x"));
  EXPECT_EQ(read_plain(target), "x");
  EXPECT_EQ(names_in(dir.path()).size(), 1u);
}

TEST(WriteFileAtomically, AFailureLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  fs::create_directory(dir.path() / "a-folder-name");
  write_plain(dir.path() / "a-folder-name" / "inside", "kept");
  struct Case {
    fs::path target;
    int error;
  };
  // The first target has no folder to write into; the second can fail as late as the rename, when
  // a temporary file may already exist.
  const Case cases[] = {
      {dir.path() / "missing-folder" / "out.txt", ENOENT},
      {dir.path() / "a-folder-name", EISDIR},  // rename(2) will not put a file over a folder
  };
  for (const Case& c : cases) {
    auto written = write_file_atomically(c.target, "bytes");
    ASSERT_FALSE(written) << c.target;
    EXPECT_EQ(written.error().os_error, c.error) << c.target;
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a-folder-name"});
  EXPECT_EQ(read_plain(dir.path() / "a-folder-name" / "inside"), "kept");
}

// A write that stops half-way (here the file-size limit, as a full disk
// would): the old content stays whole and the temporary file goes.
TEST(WriteFileAtomically, AWriteThatFailsHalfWayKeepsTheOldContent) {
  TempDir dir;
  const fs::path target = dir.path() / "out.txt";
  write_plain(target, "old content");
  struct rlimit previous {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default; ignored, the write
  // fails with EFBIG instead.
  auto* previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  // Only the soft limit is lowered, so it can be raised again without privileges. 1000 of the 5000
  // bytes fit before the failure.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto written = write_file_atomically(target, std::string(5000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &previous);
  // Limit and handler are restored before the first check of the result, so a failed assertion
  // cannot leave them changed for later tests.
  std::signal(SIGXFSZ, previous_handler);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().os_error, EFBIG);
  EXPECT_EQ(written.error().message(), "File too large");
  EXPECT_EQ(read_plain(target), "old content");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.txt"});
}

}  // namespace
}  // namespace quorvel
