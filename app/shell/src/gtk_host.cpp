/*
 * Carries out the application's requests to the desktop: dialogs, clipboard, events for the page,
 * links, the global shortcut, the window and exit. Work that touches GTK is moved to the main
 * thread, either through run_on_main, which hands back a result and is given a fallback for it, or
 * through post_to_main, which returns nothing to the caller. Events take a path of their own:
 * emit() queues them under a mutex and a single scheduled drain passes them to the page in order.
 * The window and view come from attach(), and a null one is tolerated when events are delivered or
 * the window is shown.
 */
#include "gtk_host.hpp"

#include "main_thread.hpp"
#include "page_bridge.hpp"

#include <quorvel/app/settings.hpp>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace quorvel::shell {
namespace {

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// Clipboard and file-name texts may be personal: zero them before GLib
// frees them.
void wipe_and_free(gchar* text) {
  if (text == nullptr) return;
  // A plain memset just before a free may be optimised away; this call is not. The length is
  // measured first, while the text is still intact.
  OPENSSL_cleanse(text, std::strlen(text));
  g_free(text);
}

GtkFileChooserAction chooser_action(app::DialogKind kind) {
  switch (kind) {
    case app::DialogKind::OpenFile: return GTK_FILE_CHOOSER_ACTION_OPEN;
    case app::DialogKind::PickFolder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case app::DialogKind::SaveFile: return GTK_FILE_CHOOSER_ACTION_SAVE;
  }
  // Reached only by a value outside the enumerators.
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

const char* chooser_title(app::DialogKind kind) {
  switch (kind) {
    case app::DialogKind::OpenFile: return "Open Document";
    case app::DialogKind::PickFolder: return "Choose Model Folder";
    case app::DialogKind::SaveFile: return "Save As";
  }
  return "";
}

// "*.[pP][dD][fF]": GTK's glob patterns are case-sensitive.
std::string any_case_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    // The ctype functions are undefined for negative values, which a plain char may hold for
    // non-ASCII bytes.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      // Digits and other characters have no case and are copied as they are: "mp3" gives
      // "*.[mM][pP]3".
      pattern += c;
    }
  }
  return pattern;
}

// Shows the native chooser and waits for the answer in a nested main loop, so other main-thread
// work can run meanwhile. Anything but acceptance gives nullopt. Needs the main thread.
std::optional<app::DialogChoice> run_dialog(GtkWindow* parent, const app::DialogRequest& request) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      chooser_title(request.kind), parent, chooser_action(request.kind), nullptr, nullptr);
  auto* as_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(as_chooser, TRUE);
  if (request.kind == app::DialogKind::SaveFile) {
    gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
    if (!request.default_name.empty()) gtk_file_chooser_set_current_name(as_chooser, request.default_name.c_str());
  }
  for (const auto& filter : request.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, any_case_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(as_chooser, gtk_filter);  // takes the floating reference
  }

  std::optional<app::DialogChoice> choice;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    // GTK hands over ownership of the returned string, so it is wiped here once the choice has its
    // own copy. The URI is asked for only when the selection has no local path.
    if (gchar* file_name = gtk_file_chooser_get_filename(as_chooser)) {
      choice = std::filesystem::path(file_name);
      wipe_and_free(file_name);
    } else if (gchar* uri = gtk_file_chooser_get_uri(as_chooser)) {
      choice = app::FileUrl{uri};
      wipe_and_free(uri);
    }
  }
  // A native chooser is a plain object, not a widget: the creator's reference is dropped instead
  // of destroying a window.
  g_object_unref(chooser);
  return choice;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

GtkHost::GtkHost(std::function<void(int)> exit_requested) : exit_requested_(std::move(exit_requested)) {}

GtkHost::~GtkHost() = default;

// Keeps bare pointers and takes no reference, so both widgets must outlive their use here.
void GtkHost::attach(GtkWindow* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
}

void GtkHost::set_shortcut_handler(std::function<void()> on_pressed) { on_shortcut_ = std::move(on_pressed); }

void GtkHost::shortcut_pressed() {
  if (on_shortcut_) on_shortcut_();
}

// The request is captured by reference and must stay alive while the dialog runs. The empty
// fallback looks to the caller like a cancelled dialog.
std::optional<app::DialogChoice> GtkHost::show_dialog(const app::DialogRequest& request) {
  return run_on_main([this, &request] { return run_dialog(window_, request); },
                     std::optional<app::DialogChoice>{});
}

std::expected<WipedBuffer, std::string> GtkHost::read_clipboard_text() {
  using R = std::expected<WipedBuffer, std::string>;
  return run_on_main(
      []() -> R {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        // Runs the main loop while waiting for the clipboard's owner, so other handlers may run
        // before it returns. The string belongs to the caller.
        gchar* text = gtk_clipboard_wait_for_text(clipboard);
        if (text == nullptr) return std::unexpected(std::string("The clipboard holds no text"));
        WipedBuffer buffer;
        // The buffer is filled before GLib's string is zeroed; the other order would give an empty
        // text.
        buffer.assign(std::string_view(text));
        wipe_and_free(text);
        return buffer;
      },
      R(std::unexpected(std::string("The application is closing"))));
}

std::expected<void, std::string> GtkHost::write_clipboard_text(std::string_view text) {
  using R = std::expected<void, std::string>;
  return run_on_main(
      [text]() -> R {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        // The length is passed explicitly because a string_view need not end in a zero byte.
        gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
        // Asks a clipboard manager, where there is one, to keep the text after the program exits.
        gtk_clipboard_store(clipboard);
        return {};
      },
      R(std::unexpected(std::string("The application is closing"))));
}

void GtkHost::emit(std::string_view event, std::string_view payload_json) {
  // Events are queued in call order and delivered by one drain on the main
  // thread; the caller never waits for the page.
  if (probe_) probe_("emitted " + std::string(event));
  {
    std::lock_guard lock(events_mutex_);
    pending_events_.emplace_back(std::string(event), std::string(payload_json));
    // The event is already queued, so a pending drain will pick it up. Three calls before the main
    // loop turns post one drain, which delivers all three in order.
    if (drain_scheduled_ || main_loop_finished().load()) return;
    drain_scheduled_ = true;
  }
  post_to_main([this] { drain_events(); });
}

void GtkHost::drain_events() {
  for (;;) {
    std::pair<std::string, std::string> next;
    {
      std::lock_guard lock(events_mutex_);
      // The flag is cleared under the same lock that found the queue empty. Otherwise an event
      // added in between would see a drain still scheduled and be left waiting.
      if (pending_events_.empty()) {
        drain_scheduled_ = false;
        return;
      }
      next = std::move(pending_events_.front());
      pending_events_.pop_front();
    }
    // Delivered with the mutex released, so emit() can queue more meanwhile; the loop then picks
    // those up too. Without a view the event is dropped.
    if (view_ != nullptr) deliver_event(view_, next.first, next.second);
  }
}

std::expected<void, std::string> GtkHost::open_link(std::string_view url) {
  using R = std::expected<void, std::string>;
  // Refused on the calling thread, before anything reaches the desktop's launcher.
  if (!is_openable_link(url)) return std::unexpected(std::string("Only web, mail and telephone links can be opened"));
  std::string target(url);
  return run_on_main(
      [target]() -> R {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(target.c_str(), nullptr, &error)) {
          // The message belongs to the GError, so it is copied before the error is freed.
          std::string text = error != nullptr ? error->message : "The link could not be opened";
          g_clear_error(&error);
          return std::unexpected(text);
        }
        return {};
      },
      R(std::unexpected(std::string("The application is closing"))));
}

std::optional<std::filesystem::path> GtkHost::app_data_dir() { return app::settings::host_app_data_dir(); }

std::optional<std::filesystem::path> GtkHost::app_cache_dir() { return app::settings::host_app_cache_dir(); }

void GtkHost::unregister_all_shortcuts() {
  run_on_main(
      [this] {
        shortcut_.unbind();
        return true;
      },
      false);
}

std::expected<void, std::string> GtkHost::register_shortcut(const app::Accelerator& accelerator) {
  using R = std::expected<void, std::string>;
  return run_on_main(
      [this, accelerator]() -> R {
        // The callback goes through shortcut_pressed(), which looks up the handler at each press,
        // so set_shortcut_handler() may come after registration.
        auto bound = shortcut_.bind(accelerator, [this] { shortcut_pressed(); });
        if (probe_) probe_("shortcut " + app::accelerator_label(accelerator) + (bound ? " registered" : " refused"));
        return bound;
      },
      R(std::unexpected(std::string("The application is closing"))));
}

void GtkHost::show_main_window() {
  run_on_main(
      [this] {
        if (window_ == nullptr) return false;
        // A minimised window is restored and a hidden one shown before it is raised and given
        // focus.
        gtk_window_deiconify(window_);
        gtk_widget_show(GTK_WIDGET(window_));
        gtk_window_present(window_);
        return true;
      },
      false);
}

void GtkHost::request_exit(int code) {
  if (main_loop_finished().load()) return;
  // Posted without waiting, so the caller returns before the exit callback runs on the main
  // thread.
  post_to_main([this, code] { exit_requested_(code); });
}

// Accepts by scheme alone, ignoring case: "MAILTO:x" passes, while "file:x" and a text without a
// colon are refused.
bool is_openable_link(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = lower(url.substr(0, colon));
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace quorvel::shell
