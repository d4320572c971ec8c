// Host: everything the back end needs from the desktop around it. The GTK
// shell implements it for the real window, quorvel-headless for scripts and
// FakeHost (app/tests/support/fake_host.hpp) for tests.
//
//   class GtkHost final : public Host { ... };
//   GtkHost host(...);
//   CommandRuntime runtime(state, host);           // commands.hpp
//   host.emit("vault-cleared", "null");
//
// Threads: the dialog calls block their caller until the user answers and
// are made from the runtime's blocking pool, never from the thread that runs
// the native event loop; an implementation that must show dialogs on its
// main thread hands the request over and waits. emit() may be called from
// any thread, must deliver events in the order of the calls and must not
// block on the page. Every other member may be called from any thread.
#pragma once

#include <quorvel/app/accelerator.hpp>
#include <quorvel/base/wiped_buffer.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel::app {

// One entry of a dialog's file-type list: "PDF" with {"pdf"}.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// What a file dialog answers: a local path, or a URL when the platform hands
// the choice back in that form (converted, or refused, by the command).
struct FileUrl {
  std::string url;
  friend bool operator==(const FileUrl&, const FileUrl&) = default;
};
using DialogChoice = std::variant<std::filesystem::path, FileUrl>;

enum class DialogKind {
  OpenFile,    // one existing document
  PickFolder,  // one existing folder (a model folder)
  SaveFile,    // a destination for an export
};

struct DialogRequest {
  DialogKind kind = DialogKind::OpenFile;
  std::string default_name;          // SaveFile: the proposed file name
  std::vector<FileFilter> filters;   // in the order shown
  friend bool operator==(const DialogRequest&, const DialogRequest&) = default;
};

class Host {
 public:
  virtual ~Host() = default;

  // Shows the dialog and waits for the user; none when cancelled.
  virtual std::optional<DialogChoice> show_dialog(const DialogRequest& request) = 0;

  // Clipboard text; the error is the facility's display text.
  virtual std::expected<WipedBuffer, std::string> read_clipboard_text() = 0;
  virtual std::expected<void, std::string> write_clipboard_text(std::string_view text) = 0;

  // Broadcasts `event` with its payload (compact JSON text, "null" for none)
  // to every listener. Failures are the host's own affair: never reported.
  virtual void emit(std::string_view event, std::string_view payload_json) = 0;

  // Opens an http, https, mailto or tel link in the default browser.
  virtual std::expected<void, std::string> open_link(std::string_view url) = 0;

  // The per-user application-data and cache folders, when the platform
  // knows them.
  virtual std::optional<std::filesystem::path> app_data_dir() = 0;
  virtual std::optional<std::filesystem::path> app_cache_dir() = 0;

  // The system-wide shortcut facility. The error is the facility's text.
  virtual void unregister_all_shortcuts() = 0;
  virtual std::expected<void, std::string> register_shortcut(const Accelerator& accelerator) = 0;

  // Brings the main window to the front (un-minimise, show, focus); does
  // nothing when there is no window.
  virtual void show_main_window() = 0;
  // Asks the host to end the event loop with this exit status.
  virtual void request_exit(int code) = 0;
};

}  // namespace quorvel::app
