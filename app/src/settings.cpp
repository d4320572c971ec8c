/*
 * Loads, repairs and saves the settings, and works out the folder they live in. load_settings
 * parses the JSON file and hands it to normalize_settings, which calls sanitize so that the pack
 * choices agree; a file that cannot be opened or parsed gives default settings. save_settings
 * writes a temporary file and renames it over the old one. The folder comes from init_app_dirs
 * once that has run, else from the environment, so the host must call it before a load or save
 * that should use its folder.
 */
#include <quorvel/app/settings.hpp>
#include <quorvel/app/settings_json.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/utf8.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <atomic>
#include <mutex>
#include <random>
#include <sstream>
#include <system_error>

// Host names of the default AI web apps: build configuration (see app/CMakeLists.txt).
#ifndef QUORVEL_AI_HOST_GEMINI
#define QUORVEL_AI_HOST_GEMINI "gemini.google.com"
#endif
#ifndef QUORVEL_AI_HOST_CLAUDE
#define QUORVEL_AI_HOST_CLAUDE "claude.ai"
#endif
#ifndef QUORVEL_AI_HOST_CHATGPT
#define QUORVEL_AI_HOST_CHATGPT "chatgpt.com"
#endif

namespace quorvel::app::settings {
namespace fs = std::filesystem;

std::string_view mode_toggle_visibility_name(ModeToggleVisibility value) noexcept {
  switch (value) {
    case ModeToggleVisibility::Hide: return "hide";
    case ModeToggleVisibility::Auto: return "auto";
    case ModeToggleVisibility::Always: return "always";
  }
  return "auto";
}

// Exact and case-sensitive: "Auto" gives nullopt, as does an empty name.
std::optional<ModeToggleVisibility> mode_toggle_visibility_from_name(std::string_view name) noexcept {
  if (name == "hide") return ModeToggleVisibility::Hide;
  if (name == "auto") return ModeToggleVisibility::Auto;
  if (name == "always") return ModeToggleVisibility::Always;
  return std::nullopt;
}

std::vector<AiShortcut> default_ai_shortcuts() {
  return {
      {"gemini", true, "Gemini", "https://" QUORVEL_AI_HOST_GEMINI "/app"},
      {"claude", true, "Claude", "https://" QUORVEL_AI_HOST_CLAUDE "/new"},
      {"chatgpt", true, "ChatGPT", "https://" QUORVEL_AI_HOST_CHATGPT "/?temporary-chat=true"},
  };
}

std::string default_language() { return "en"; }
std::string default_model_id() { return "dir-uvo-dididezeduda-ror8"; }
std::string default_primary_pack() { return "general"; }
std::vector<std::string> default_all_visible_packs() {
  return {std::begin(kBuiltinPackIds), std::end(kBuiltinPackIds)};
}

namespace {

// Trimmed of Unicode white space, ASCII letters lowered, nothing else changed.
std::string trim_lower(std::string_view text) {
  std::string out(text::trim_white_space(text));
  for (char& c : out) {
    // Only A to Z change, so the bytes of multi-byte UTF-8 characters stay intact and the locale
    // plays no part.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_builtin_pack(std::string_view id) {
  return std::ranges::find(kBuiltinPackIds, id) != std::end(kBuiltinPackIds);
}

}  // namespace

// The order matters: visible packs are settled first, then the default domain, then the primary
// pack. Afterwards visible_packs is not empty and holds no repeats, and the other two fields each
// name one of its entries.
void AppSettings::sanitize() {
  std::vector<std::string> kept;
  for (const std::string& entry : visible_packs) {
    std::string id = trim_lower(entry);
    if (is_builtin_pack(id) && std::ranges::find(kept, id) == kept.end()) kept.push_back(std::move(id));
  }
  if (kept.empty()) kept.push_back(default_primary_pack());
  visible_packs = std::move(kept);

  auto visible = [&](const std::string& id) { return std::ranges::find(visible_packs, id) != visible_packs.end(); };
  if (visible_packs.size() > 1) {
    std::string domain = trim_lower(default_domain);
    // primary_pack still holds its incoming value here. With packs a and b visible, an empty
    // domain and primary " B ", both fields end up as b.
    if (domain.empty()) domain = trim_lower(primary_pack);
    if (domain.empty()) domain = default_primary_pack();
    if (!visible(domain)) domain = visible_packs.front();
    default_domain = std::move(domain);
    std::string primary = trim_lower(primary_pack);
    primary_pack = visible(primary) ? std::move(primary) : default_domain;
  } else {
    // One visible pack leaves nothing to detect between, so both fields are forced to it.
    auto_detect_pack = false;
    default_domain = visible_packs.front();
    primary_pack = visible_packs.front();
  }
}

AppSettings normalize_settings(AppSettings settings) {
  settings.sanitize();
  std::vector<AiShortcut>& slots = settings.ai_shortcuts;
  // Three slots always leave this function. Gaps are filled by position: one stored shortcut is
  // followed by defaults 1 and 2, Claude and ChatGPT.
  if (slots.size() > 3) slots.resize(3);
  if (slots.size() < 3) {
    std::vector<AiShortcut> defaults = default_ai_shortcuts();
    for (std::size_t i = slots.size(); i < 3; ++i) slots.push_back(std::move(defaults[i]));
  }
  return settings;
}

// --- Folders -----------------------------------------------------------------

namespace {

struct FolderCells {
  std::once_flag once;
  fs::path data_dir;
  fs::path cache_dir;  // recorded for the host; nothing reads it
  std::atomic<bool> set{false};
};

FolderCells& cells() {
  static FolderCells instance;
  return instance;
}

// $VAR when it is an absolute path, else ~/<fallback>, else none.
std::optional<fs::path> xdg_dir(const char* variable, const char* home_relative) {
  if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
    fs::path dir(value);
    // A relative value is passed over and the search goes on to HOME.
    if (dir.is_absolute()) return dir;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / home_relative;
  }
  return std::nullopt;
}

}  // namespace

void init_app_dirs(const fs::path& data_dir, const fs::path& cache_dir) {
  FolderCells& c = cells();
  // The first call wins; later ones have no effect, even with other folders.
  std::call_once(c.once, [&] {
    c.data_dir = data_dir;
    c.cache_dir = cache_dir;
    // Stored last, and paired with the acquire load in app_support_dir: a thread that sees true
    // also sees the finished path.
    c.set.store(true, std::memory_order_release);
  });
}

fs::path app_support_dir() {
  FolderCells& c = cells();
  if (c.set.load(std::memory_order_acquire)) return c.data_dir;
  // "Quorvel" is appended to the fallback only. With XDG_CONFIG_HOME unset and HOME=/home/u this
  // gives /home/u/.config/Quorvel.
  return xdg_dir("XDG_CONFIG_HOME", ".config").value_or(fs::path(".")) / "Quorvel";
}

fs::path host_app_data_dir() {
  return xdg_dir("XDG_DATA_HOME", ".local/share").value_or(fs::path(".")) / kBundleIdentifier;
}

fs::path host_app_cache_dir() {
  return xdg_dir("XDG_CACHE_HOME", ".cache").value_or(fs::path(".")) / kBundleIdentifier;
}

// --- The settings file -------------------------------------------------------

AppSettings load_settings() { return load_settings(app_support_dir()); }

AppSettings load_settings(const fs::path& folder) {
  std::ifstream in(folder / kSettingsFileName, std::ios::binary);
  if (!in) return AppSettings{};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return AppSettings{};
  auto parsed = settings_from_json_text(text.str());
  if (!parsed) return AppSettings{};
  return normalize_settings(std::move(*parsed));
}

std::expected<void, std::string> save_settings(const AppSettings& settings) {
  return save_settings(settings, app_support_dir());
}

namespace {

std::string os_error(int code) { return std::error_code(code, std::generic_category()).message(); }

// A closed file descriptor on every path.
class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  [[nodiscard]] int get() const noexcept { return fd_; }
  // Resetting fd_ keeps the destructor from closing the same number twice. The result is returned
  // because a delayed write error may first show up at close.
  int close() noexcept {
    int rc = 0;
    if (fd_ >= 0) rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

std::string temporary_name() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name = ".settings.json.";
  for (int i = 0; i < 8; ++i) name += kDigits[random() % 36];
  return name + ".tmp";
}

}  // namespace

std::expected<void, std::string> save_settings(const AppSettings& settings, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());

  const std::string text = settings_pretty_text(settings);
  // The new text goes to a file of its own first: the old settings stay
  // whole until the rename replaces them in one step.
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    // In the target's own folder, since rename cannot move a file across file systems.
    temporary = folder / temporary_name();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL refuses a name that is already taken. That case alone earns another try, up to 16;
    // any other error ends the save.
    if (fd < 0 && errno != EEXIST) return std::unexpected(os_error(errno));
  }
  if (fd < 0) return std::unexpected(os_error(EEXIST));
  Fd file(fd);
  // The code arrives by value, so errno is read before close and remove can change it.
  auto fail = [&](int code) -> std::expected<void, std::string> {
    file.close();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return std::unexpected(os_error(code));
  };

  std::size_t written = 0;
  while (written < text.size()) {
    // A write may take less than asked: if 600 of 1000 bytes go out, the next call starts at
    // offset 600 with 400 left.
    ssize_t n = ::write(file.get(), text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  // The data has to be on disk before the rename, or a crash could leave the settings name on an
  // incomplete file.
  if (::fsync(file.get()) != 0) return fail(errno);
  if (file.close() != 0) return fail(errno);
  if (::rename(temporary.c_str(), (folder / kSettingsFileName).c_str()) != 0) return fail(errno);
  // Make the rename itself durable; a failure here loses nothing already written.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace quorvel::app::settings
