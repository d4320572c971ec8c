// Model folders for the neural-pass tests: the generated test models
// (tests/models/make_test_models.py, built into the build tree) copied into a
// fresh temporary folder that a test may change.
#pragma once

#include <gtest/gtest.h>

#include <quorvel/core/calendar.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace quorvel::core::pass2::testing {

inline std::filesystem::path test_models_dir() { return QUORVEL_TEST_MODELS_DIR; }

inline CalendarDate date(int y, int m, int d) { return *make_date(y, m, d); }

class ModelFolder {
 public:
  // A copy of the generated model folder `name` ("token", "span", ...).
  explicit ModelFolder(std::string_view name) {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("quorvel-model-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::copy(test_models_dir() / name, path_, std::filesystem::copy_options::recursive);
  }
  ~ModelFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ModelFolder(const ModelFolder&) = delete;
  ModelFolder& operator=(const ModelFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, std::string_view content) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << content;
  }
  void remove(const std::string& name) const { std::filesystem::remove_all(path_ / name); }
  void copy_in(const std::filesystem::path& from, const std::string& name) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::filesystem::copy_file(from, path_ / name, std::filesystem::copy_options::overwrite_existing);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace quorvel::core::pass2::testing
