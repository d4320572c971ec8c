/*
 * Stands in for the desktop shell by keeping everything in members: tests script results through
 * the setters, the app calls the Host overrides, and the tests then read back what was recorded.
 * One mutex guards all of that state, because calls can come from another thread, such as the
 * auto-clear timer's. It isn't recursive, so no method here calls another one while holding it.
 * The getters return copies, which stay valid while other threads go on recording.
 */
#include "fake_host.hpp"

namespace quorvel::app {

void FakeHost::answer_dialog(DialogKind kind, std::optional<DialogChoice> answer) {
  std::lock_guard lock(mutex_);
  // Answers of one kind are used up in the order they were added. A std::nullopt takes its place
  // in the queue too, so a cancel can be scripted between two real answers.
  answers_[kind].push_back(std::move(answer));
}

void FakeHost::set_clipboard(std::string text) {
  std::lock_guard lock(mutex_);
  clipboard_ = std::move(text);
}

void FakeHost::fail_clipboard_read(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  clipboard_read_error_ = std::move(error);
}

void FakeHost::fail_clipboard_write(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  clipboard_write_error_ = std::move(error);
}

void FakeHost::fail_shortcut_registration(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  shortcut_error_ = std::move(error);
}

void FakeHost::set_folders(std::optional<std::filesystem::path> data, std::optional<std::filesystem::path> cache) {
  std::lock_guard lock(mutex_);
  data_dir_ = std::move(data);
  cache_dir_ = std::move(cache);
}

std::string FakeHost::clipboard() const {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

std::vector<FakeHost::Event> FakeHost::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> FakeHost::event_names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  // Goes through events_ directly, since calling events() here would lock the mutex a second time.
  for (const Event& e : events_) names.push_back(e.name);
  return names;
}

void FakeHost::clear_events() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

std::vector<DialogRequest> FakeHost::dialogs() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

std::vector<Accelerator> FakeHost::registered_shortcuts() const {
  std::lock_guard lock(mutex_);
  return shortcuts_;
}

std::optional<int> FakeHost::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

int FakeHost::windows_shown() const {
  std::lock_guard lock(mutex_);
  return windows_shown_;
}

std::vector<std::string> FakeHost::opened_links() const {
  std::lock_guard lock(mutex_);
  return links_;
}

std::optional<DialogChoice> FakeHost::show_dialog(const DialogRequest& request) {
  std::lock_guard lock(mutex_);
  // Recorded before an answer is looked up, so cancelled dialogs appear in dialogs() too.
  dialogs_.push_back(request);
  // A kind that was never scripted gets an empty queue here and so counts as cancelled.
  auto& queue = answers_[request.kind];
  if (queue.empty()) return std::nullopt;
  auto answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

std::expected<WipedBuffer, std::string> FakeHost::read_clipboard_text() {
  std::lock_guard lock(mutex_);
  if (clipboard_read_error_) return std::unexpected(*clipboard_read_error_);
  return WipedBuffer::from(clipboard_);
}

std::expected<void, std::string> FakeHost::write_clipboard_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  // A failed write leaves the earlier clipboard text in place.
  if (clipboard_write_error_) return std::unexpected(*clipboard_write_error_);
  clipboard_ = std::string(text);
  return {};
}

void FakeHost::emit(std::string_view event, std::string_view payload_json) {
  std::lock_guard lock(mutex_);
  // Copies both views, as the caller's text may be gone by the time a test reads the event.
  events_.push_back({std::string(event), std::string(payload_json)});
}

std::expected<void, std::string> FakeHost::open_link(std::string_view url) {
  std::lock_guard lock(mutex_);
  links_.emplace_back(url);
  return {};
}

std::optional<std::filesystem::path> FakeHost::app_data_dir() {
  std::lock_guard lock(mutex_);
  return data_dir_;
}

std::optional<std::filesystem::path> FakeHost::app_cache_dir() {
  std::lock_guard lock(mutex_);
  return cache_dir_;
}

void FakeHost::unregister_all_shortcuts() {
  std::lock_guard lock(mutex_);
  shortcuts_.clear();
}

std::expected<void, std::string> FakeHost::register_shortcut(const Accelerator& accelerator) {
  std::lock_guard lock(mutex_);
  // A refused shortcut isn't recorded, and those registered earlier stay.
  if (shortcut_error_) return std::unexpected(*shortcut_error_);
  shortcuts_.push_back(accelerator);
  return {};
}

void FakeHost::show_main_window() {
  std::lock_guard lock(mutex_);
  ++windows_shown_;
}

void FakeHost::request_exit(int code) {
  std::lock_guard lock(mutex_);
  // Only notes the code, and the test process keeps running. A later request overwrites an earlier
  // one.
  exit_code_ = code;
}

}  // namespace quorvel::app
