// Model folders for the neural-pass tests: the generated test models
// (tests/models/make_test_models.py, built into the build tree) copied into a
// fresh temporary folder that a test may change; engines loaded from them,
// and their findings as (text, kind) pairs to compare.
#pragma once

#include <gtest/gtest.h>

#include <quorvel/core/calendar.hpp>
#include <quorvel/core/pass2/engine.hpp>
#include <quorvel/core/types.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>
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

// The engine over `dir`, or nullptr after a test failure that says why.
template <typename Engine>
std::unique_ptr<Engine> load_or_fail(const std::filesystem::path& dir, const Pass2Config& config = Pass2Config{}) {
  auto engine = Engine::from_dir(dir, config);
  if (!engine) {
    ADD_FAILURE() << engine.error().message();
    return nullptr;
  }
  return std::move(*engine);
}

// A finding as the text it covers and its kind.
struct Found {
  std::string text;
  EntityKind kind;
  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << f.text << "/" << entity_kind_name(f.kind);
  }
};

inline std::vector<Found> surfaces(std::string_view text, const std::vector<RawCandidate>& candidates) {
  std::vector<Found> out;
  for (const auto& c : candidates) out.push_back({std::string(text.substr(c.start, c.end - c.start)), c.kind});
  return out;
}

}  // namespace quorvel::core::pass2::testing
