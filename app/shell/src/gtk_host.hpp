// GtkHost: the Host of the desktop program, over GTK 3, WebKitGTK and an
// X11 key grab. Every toolkit call runs on the main thread; calls from pool
// threads are handed over and waited for (main_thread.hpp).
#pragma once

#include "global_shortcut.hpp"

#include <quorvel/app/host.hpp>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace quorvel::shell {

class GtkHost final : public app::Host {
 public:
  // `exit_requested` runs on the main thread for request_exit(): the
  // shell's exit path (wipe, then leave the loop).
  explicit GtkHost(std::function<void(int)> exit_requested);
  ~GtkHost() override;

  // The window and its web view, once created (main thread).
  void attach(GtkWindow* window, WebKitWebView* view);
  // Development builds' smoke tests: told the name of each emitted event
  // and each shortcut registration, never a payload.
  void set_probe(std::function<void(std::string_view)> probe) { probe_ = std::move(probe); }
  // Called by the shortcut callback; set before registering shortcuts.
  void set_shortcut_handler(std::function<void()> on_pressed);

  std::optional<app::DialogChoice> show_dialog(const app::DialogRequest& request) override;
  std::expected<WipedBuffer, std::string> read_clipboard_text() override;
  std::expected<void, std::string> write_clipboard_text(std::string_view text) override;
  void emit(std::string_view event, std::string_view payload_json) override;
  std::expected<void, std::string> open_link(std::string_view url) override;
  std::optional<std::filesystem::path> app_data_dir() override;
  std::optional<std::filesystem::path> app_cache_dir() override;
  void unregister_all_shortcuts() override;
  std::expected<void, std::string> register_shortcut(const app::Accelerator& accelerator) override;
  void show_main_window() override;
  void request_exit(int code) override;

  // Shortcut callback entry (main thread).
  void shortcut_pressed();

 private:
  void drain_events();  // main thread

  std::function<void(int)> exit_requested_;
  std::function<void()> on_shortcut_;
  std::function<void(std::string_view)> probe_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GlobalShortcut shortcut_;

  std::mutex events_mutex_;
  std::deque<std::pair<std::string, std::string>> pending_events_;
  bool drain_scheduled_ = false;
};

// Whether the page may open `url` with the system's default handler.
bool is_openable_link(std::string_view url);

}  // namespace quorvel::shell
