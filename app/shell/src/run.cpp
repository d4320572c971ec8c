#include <quorvel/shell/run.hpp>

#include "gtk_host.hpp"
#include "main_thread.hpp"
#include "page_bridge.hpp"
#include "probe_script.hpp"
#include "tray.hpp"

#include <quorvel/app/app_state.hpp>
#include <quorvel/app/command_args.hpp>
#include <quorvel/app/commands.hpp>
#include <quorvel/app/inactivity_timer.hpp>
#include <quorvel/app/settings.hpp>
#include <quorvel/app/shell_actions.hpp>
#include <quorvel/packs/packs.hpp>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::shell {
namespace {

constexpr const char* kWindowTitle = "Quorvel \xE2\x80\x94 Offline AI & PDF Redactor";
constexpr int kInitialWidth = 1220;
constexpr int kInitialHeight = 780;
constexpr int kMinimumWidth = 940;
constexpr int kMinimumHeight = 620;

std::filesystem::path program_dir() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(".") : exe.parent_path();
}

// The tray glyph lies beside the program, in icons/ (installed:
// <prefix>/lib/quorvel/icons; the build tree: build/bin/icons).
std::filesystem::path icon_dir() { return program_dir() / "icons"; }

bool probe_enabled() {
#ifdef QUORVEL_DEV_BUILD
  const char* value = std::getenv("QUORVEL_SHELL_PROBE");
  return value != nullptr && std::string_view(value) == "1";
#else
  return false;
#endif
}

class Shell {
 public:
  Shell(app::AppState& state, std::chrono::steady_clock::time_point started)
      : state_(state), started_(started), host_([this](int code) { exit_path(code); }), runtime_(state_, host_) {}

  int run() {
    create_window();
    setup();
    g_unix_signal_add(SIGINT, on_signal, this);
    g_unix_signal_add(SIGTERM, on_signal, this);
    gtk_main();

    // The loop has ended: nothing is handed to the main thread any more, so
    // a command still waiting on a dialog gets its cancel at once.
    main_loop_finished().store(true);
    timer_.reset();
    runtime_.wait_idle();
    return exit_code_;
  }

 private:
  void create_window() {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, kWindowTitle);
    gtk_window_set_default_size(window_, kInitialWidth, kInitialHeight);
    gtk_widget_set_size_request(GTK_WIDGET(window_), kMinimumWidth, kMinimumHeight);
    gtk_window_set_icon_name(window_, "quorvel");
    gtk_widget_set_name(GTK_WIDGET(window_), "main");

    PageHandlers handlers;
    handlers.invoke = [this](std::string_view command, app::CommandArgs args,
                             std::function<void(bool, std::string)> done) {
      return app::dispatch_parsed(
          runtime_, command, std::move(args),
          [done = std::move(done)](app::CommandResult result) { done(result.ok, std::move(result.body)); });
    };
    handlers.write_clipboard = [this](std::string_view text) { return host_.write_clipboard_text(text); };
    handlers.open_link = [this](std::string_view url) { return host_.open_link(url); };
    handlers.files_dropped = [this](const std::vector<std::string>& dropped) {
      std::vector<std::filesystem::path> paths(dropped.begin(), dropped.end());
      app::approve_dropped_paths(state_, paths);
    };
    PageOptions options;
#ifdef QUORVEL_DEV_BUILD
    options.developer_extras = true;
#endif
    if (probe_enabled()) {
      options.probe_script = kProbeScript;
      handlers.probe = [this](std::string_view text) { report_probe(text); };
      host_.set_probe([this](std::string_view text) { report_probe(text); });
    }
    handlers_ = std::move(handlers);
    view_ = create_page_view(handlers_, options);
    host_.attach(window_, view_);
    if (probe_enabled()) g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);

    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    webkit_web_view_load_uri(view_, std::string(kPageUrl).c_str());
    gtk_widget_show_all(GTK_WIDGET(window_));
  }

  // What runs once the window exists: the host's folders and the second
  // settings read, the shortcut, the tray, the inactivity timer.
  void setup() {
    app::adopt_host_folders(state_, host_);
    host_.set_shortcut_handler([this] { app::handle_hotkey(host_); });
    app::register_startup_shortcut(state_, host_);
    if (auto tray = create_tray(icon_dir(), [this](std::string_view id) { app::handle_tray_item(state_, host_, id); });
        !tray) {
      std::fprintf(stderr, "Failed to setup app: %s\n", tray.error().c_str());
      std::exit(1);
    }
    timer_ = app::start_session_auto_clear(state_, host_);
  }

  // Window close, the tray's quit, a request to exit and SIGINT/SIGTERM all
  // end here: the session is wiped and the engine dropped, then the loop
  // ends.
  void exit_path(int code) {
    if (exiting_) return;
    exiting_ = true;
    exit_code_ = code;
    app::clear_vault_and_notify(state_, host_, true);
    gtk_main_quit();
  }

  void report_probe(std::string_view text) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    std::fprintf(stderr, "probe: %.*s (%lld ms)\n", static_cast<int>(text.size()), text.data(),
                 static_cast<long long>(elapsed.count()));
    std::fflush(stderr);
  }

  static void on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<Shell*>(data)->report_probe("page loaded");
  }

  static gboolean on_delete(GtkWidget* /*window*/, GdkEvent* /*event*/, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    app::clear_vault_and_notify(shell->state_, shell->host_, true);
    return FALSE;  // let the window close
  }

  static void on_destroy(GtkWidget* /*window*/, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    shell->host_.attach(nullptr, nullptr);
    shell->exit_path(0);
  }

  static gboolean on_signal(gpointer data) {
    static_cast<Shell*>(data)->exit_path(0);
    return G_SOURCE_CONTINUE;
  }

  app::AppState& state_;
  std::chrono::steady_clock::time_point started_;
  GtkHost host_;
  app::CommandRuntime runtime_;
  PageHandlers handlers_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<app::InactivityTimer> timer_;
  bool exiting_ = false;
  int exit_code_ = 0;
};

}  // namespace

int run(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  // The first read comes before the host knows its folders (the fallback
  // folder, normally absent: the defaults).
  app::AppSettings settings = app::settings::load_settings();
  auto registry = std::make_shared<const packs::PackRegistry>(packs::PackRegistry::builtin());
  app::AppState state(std::move(settings), std::move(registry));

  // The web view's GPU drivers would otherwise keep a shader cache in the
  // user's cache folder; the program writes nothing but settings, models
  // and exports.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "quorvel-app: no graphical display available (is DISPLAY set?)\n");
    return 1;
  }
  // Picked documents must not land in GTK's recent-files list.
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, "gtk-recent-files-max-age", 0,
               nullptr);
  Shell shell(state, started);
  return shell.run();
}

}  // namespace quorvel::shell
