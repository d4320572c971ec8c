// The tray icon and its menu (Ayatana AppIndicator): Open, Scrub
// Clipboard, Wipe Session, a separator, Quit. A chosen item's id goes to
// `on_item`.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quorvel::shell {

inline constexpr std::string_view kTrayScrubLabel = "Scrub Clipboard (Ctrl+Shift+K)";

// `icon_dir` holds "quorvel-tray.png". The error names what failed.
std::expected<void, std::string> create_tray(const std::filesystem::path& icon_dir,
                                             std::function<void(std::string_view id)> on_item);

}  // namespace quorvel::shell
