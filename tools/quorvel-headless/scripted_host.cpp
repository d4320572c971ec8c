/*
 * Lets command threads wait for dialog answers that the input thread supplies. `show_dialog`
 * blocks on a condition variable until its kind has a queued answer or the input has ended. One
 * mutex guards answers, clipboard and exit code; a second one guards the output, so writing a line
 * never holds up the rest.
 */
#include "scripted_host.hpp"

#include <quorvel/base/json.hpp>

namespace quorvel::headless {

ScriptedHost::ScriptedHost(std::ostream& out, std::filesystem::path data_dir)
    : out_(out), data_dir_(std::move(data_dir)) {}

void ScriptedHost::write_line(const std::string& line) {
  std::lock_guard lock(out_mutex_);
  out_ << line << '\n';
  out_.flush();
}

void ScriptedHost::queue_dialog_answer(app::DialogKind kind, std::optional<app::DialogChoice> answer) {
  {
    std::lock_guard lock(mutex_);
    answers_[kind].push_back(std::move(answer));
  }
  // Dialogs of different kinds wait on the same condition variable; waking just one could pick the
  // wrong kind and leave the right one asleep.
  answered_.notify_all();
}

void ScriptedHost::end_of_input() {
  {
    std::lock_guard lock(mutex_);
    input_ended_ = true;
  }
  answered_.notify_all();
}

std::optional<int> ScriptedHost::exit_requested() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

std::optional<app::DialogChoice> ScriptedHost::show_dialog(const app::DialogRequest& request) {
  std::unique_lock lock(mutex_);
  // Stays valid while the wait releases the lock, since inserting other kinds into a std::map does
  // not move this entry.
  auto& queue = answers_[request.kind];
  answered_.wait(lock, [&] { return !queue.empty() || input_ended_; });
  // Answers queued before the input ended are still handed out; only an empty queue cancels.
  if (queue.empty()) return std::nullopt;
  auto answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

std::expected<WipedBuffer, std::string> ScriptedHost::read_clipboard_text() {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

std::expected<void, std::string> ScriptedHost::write_clipboard_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  clipboard_.assign(text);
  return {};
}

void ScriptedHost::emit(std::string_view event, std::string_view payload_json) {
  std::string line = "{\"event\":" + dump_json(Json(std::string(event))) + ",\"payload\":";
  line.append(payload_json.empty() ? std::string_view("null") : payload_json);
  line += '}';
  write_line(line);
}

std::expected<void, std::string> ScriptedHost::open_link(std::string_view) {
  return std::unexpected(std::string("no browser in the headless host"));
}

std::optional<std::filesystem::path> ScriptedHost::app_data_dir() { return data_dir_; }
std::optional<std::filesystem::path> ScriptedHost::app_cache_dir() { return data_dir_ / "cache"; }

void ScriptedHost::unregister_all_shortcuts() {}

std::expected<void, std::string> ScriptedHost::register_shortcut(const app::Accelerator&) { return {}; }

void ScriptedHost::show_main_window() {}

void ScriptedHost::request_exit(int code) {
  std::lock_guard lock(mutex_);
  exit_code_ = code;
}

}  // namespace quorvel::headless
