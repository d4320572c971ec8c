/*
 * Keeps the app's settings consistent and moves them between memory and a size-limited JSON file.
 * Loading reads the file, parses it and runs normalize_settings, falling back to defaults when
 * reading or parsing fails. Saving creates the folder and replaces the file atomically. The
 * overloads without a folder ask app_support_dir, which prefers the path recorded by init_app_dirs
 * to the environment, so that call has to come first when the host picks the folder.
 */
#include <quorvel/app/settings.hpp>
#include <quorvel/app/settings_json.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/utf8.hpp>

#include <quorvel/base/file.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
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
  // Reached only if value holds a number outside the named enumerators, as a cast can produce.
  return "auto";
}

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
    // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so this test leaves them alone.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_builtin_pack(std::string_view id) {
  return std::ranges::find(kBuiltinPackIds, id) != std::end(kBuiltinPackIds);
}

}  // namespace

// Makes the pack fields agree. The visible list is settled first because the default domain is
// checked against it, and the domain comes before the primary pack because it is the primary's
// fallback.
void AppSettings::sanitize() {
  std::vector<std::string> kept;
  for (const std::string& entry : visible_packs) {
    std::string id = trim_lower(entry);
    // Unknown ids are dropped and the first of several equal ones stays, so the order of the list
    // survives.
    if (is_builtin_pack(id) && std::ranges::find(kept, id) == kept.end()) kept.push_back(std::move(id));
  }
  // The front() calls below rely on this: the list has at least one entry from here on.
  if (kept.empty()) kept.push_back(default_primary_pack());
  visible_packs = std::move(kept);

  auto visible = [&](const std::string& id) { return std::ranges::find(visible_packs, id) != visible_packs.end(); };
  if (visible_packs.size() > 1) {
    std::string domain = trim_lower(default_domain);
    // An empty domain follows the primary pack, then the built-in default. If the result is not
    // visible, the first visible pack takes over.
    if (domain.empty()) domain = trim_lower(primary_pack);
    if (domain.empty()) domain = default_primary_pack();
    if (!visible(domain)) domain = visible_packs.front();
    default_domain = std::move(domain);
    std::string primary = trim_lower(primary_pack);
    // With packs a and b visible, domain "b" and primary "c", the primary becomes b.
    primary_pack = visible(primary) ? std::move(primary) : default_domain;
  } else {
    auto_detect_pack = false;
    default_domain = visible_packs.front();
    primary_pack = visible_packs.front();
  }
}

AppSettings normalize_settings(AppSettings settings) {
  settings.sanitize();
  std::vector<AiShortcut>& slots = settings.ai_shortcuts;
  // Extra shortcuts are cut from the end; missing ones are taken from the defaults at the same
  // index, so two stored shortcuts gain only ChatGPT.
  if (slots.size() > 3) slots.resize(3);
  if (slots.size() < 3) {
    std::vector<AiShortcut> defaults = default_ai_shortcuts();
    for (std::size_t i = slots.size(); i < 3; ++i) slots.push_back(std::move(defaults[i]));
  }
  return settings;
}

// --- Folders -----------------------------------------------------------------

namespace {

// The paths are written once, before set turns true, which lets app_support_dir read data_dir
// without a lock.
struct FolderCells {
  std::once_flag once;
  fs::path data_dir;
  fs::path cache_dir;  // recorded for the host; nothing reads it
  std::atomic<bool> set{false};
};

// Built on first use, so it is ready even when called during static initialisation.
FolderCells& cells() {
  static FolderCells instance;
  return instance;
}

// $VAR when it is an absolute path, else ~/<fallback>, else none.
std::optional<fs::path> xdg_dir(const char* variable, const char* home_relative) {
  if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
    fs::path dir(value);
    // A relative value counts as unset, and HOME is tried next.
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
  std::call_once(c.once, [&] {
    c.data_dir = data_dir;
    c.cache_dir = cache_dir;
    // Must stay after both assignments: the release store publishes them to a thread whose acquire
    // load sees true.
    c.set.store(true, std::memory_order_release);
  });
}

fs::path app_support_dir() {
  FolderCells& c = cells();
  if (c.set.load(std::memory_order_acquire)) return c.data_dir;
  // With neither a usable variable nor HOME, the folder is "./Quorvel", relative to the working
  // directory.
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

// The caller is not told that a load failed. The fallback is a plain AppSettings{}, which does not
// pass through normalize_settings.
AppSettings load_settings(const fs::path& folder) {
  // A file past the limit, or one that is not a regular file (a FIFO, a
  // device), is unreadable like a missing one: the defaults.
  auto text = read_whole_file(folder / kSettingsFileName, kMaxSettingsFileBytes);
  if (!text) return AppSettings{};
  auto parsed = settings_from_json_text(text->view());
  if (!parsed) return AppSettings{};
  return normalize_settings(std::move(*parsed));
}

std::expected<void, std::string> save_settings(const AppSettings& settings) {
  return save_settings(settings, app_support_dir());
}

std::expected<void, std::string> save_settings(const AppSettings& settings, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // ec is tested, not the return value, because create_directories also returns false when the
  // folder already exists.
  if (ec) return std::unexpected(ec.message());
  // The old settings stay whole until the new text replaces them in one step.
  if (auto written = write_file_atomically(folder / kSettingsFileName, settings_pretty_text(settings)); !written) {
    return std::unexpected(written.error().message());
  }
  return {};
}

}  // namespace quorvel::app::settings
