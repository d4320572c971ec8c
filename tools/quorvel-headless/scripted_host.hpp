// The host of quorvel-headless: dialogs answered from the script, an
// in-memory clipboard, events and replies written as JSON lines to one
// output stream in the order they happen.
#pragma once

#include <quorvel/app/host.hpp>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

namespace quorvel::headless {

class ScriptedHost final : public app::Host {
 public:
  ScriptedHost(std::ostream& out, std::filesystem::path data_dir);

  // One whole line of output (a reply); written under the output lock.
  void write_line(const std::string& line);

  // The next dialog of `kind` gets `answer` (none: cancelled). A dialog that
  // opens with no queued answer waits for one until the input ends.
  void queue_dialog_answer(app::DialogKind kind, std::optional<app::DialogChoice> answer);
  // Input ended or the window closed: waiting and later dialogs are cancelled.
  void end_of_input();

  [[nodiscard]] std::optional<int> exit_requested() const;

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

 private:
  std::mutex out_mutex_;
  std::ostream& out_;
  const std::filesystem::path data_dir_;

  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::map<app::DialogKind, std::deque<std::optional<app::DialogChoice>>> answers_;
  bool input_ended_ = false;
  WipedBuffer clipboard_;
  std::optional<int> exit_code_;
};

}  // namespace quorvel::headless
