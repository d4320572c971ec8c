// FakeHost: a Host for tests. Dialogs answer from scripted queues (an
// empty queue cancels), the clipboard is a string in memory, events are
// recorded in emission order, shortcuts and exit requests are recorded.
// Every member is safe from any thread.
//
//   FakeHost host;
//   host.answer_dialog(DialogKind::SaveFile, std::filesystem::path("/tmp/out.pdf"));
//   host.set_clipboard("Jan Peeters");
//   runtime.handle("export_clean_pdf", "{}", reply);
//   EXPECT_EQ(host.event_names(), (std::vector<std::string>{"vault-cleared"}));
#pragma once

#include <quorvel/app/host.hpp>

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::app {

class FakeHost final : public Host {
 public:
  struct Event {
    std::string name;
    std::string payload;  // compact JSON
  };

  // The next dialog of `kind` gets this answer (none: cancelled).
  void answer_dialog(DialogKind kind, std::optional<DialogChoice> answer);
  void set_clipboard(std::string text);
  // Clipboard reads (or writes) fail with this text until cleared.
  void fail_clipboard_read(std::optional<std::string> error);
  void fail_clipboard_write(std::optional<std::string> error);
  void fail_shortcut_registration(std::optional<std::string> error);
  void set_folders(std::optional<std::filesystem::path> data, std::optional<std::filesystem::path> cache);

  [[nodiscard]] std::string clipboard() const;
  [[nodiscard]] std::vector<Event> events() const;
  [[nodiscard]] std::vector<std::string> event_names() const;
  void clear_events();
  [[nodiscard]] std::vector<DialogRequest> dialogs() const;
  [[nodiscard]] std::vector<Accelerator> registered_shortcuts() const;
  [[nodiscard]] std::optional<int> exit_code() const;
  [[nodiscard]] int windows_shown() const;
  [[nodiscard]] std::vector<std::string> opened_links() const;

  std::optional<DialogChoice> show_dialog(const DialogRequest& request) override;
  std::expected<WipedBuffer, std::string> read_clipboard_text() override;
  std::expected<void, std::string> write_clipboard_text(std::string_view text) override;
  void emit(std::string_view event, std::string_view payload_json) override;
  std::expected<void, std::string> open_link(std::string_view url) override;
  std::optional<std::filesystem::path> app_data_dir() override;
  std::optional<std::filesystem::path> app_cache_dir() override;
  void unregister_all_shortcuts() override;
  std::expected<void, std::string> register_shortcut(const Accelerator& accelerator) override;
  void show_main_window() override;
  void request_exit(int code) override;

 private:
  mutable std::mutex mutex_;
  std::map<DialogKind, std::deque<std::optional<DialogChoice>>> answers_;
  std::vector<DialogRequest> dialogs_;
  std::string clipboard_;
  std::optional<std::string> clipboard_read_error_;
  std::optional<std::string> clipboard_write_error_;
  std::optional<std::string> shortcut_error_;
  std::vector<Event> events_;
  std::vector<Accelerator> shortcuts_;
  std::optional<std::filesystem::path> data_dir_;
  std::optional<std::filesystem::path> cache_dir_;
  std::optional<int> exit_code_;
  int windows_shown_ = 0;
  std::vector<std::string> links_;
};

}  // namespace quorvel::app
