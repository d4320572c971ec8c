// The command table and the handler that runs it: routes a command name to
// its implementation, runs it inside the call (sync) or as a task on the
// worker pool, and answers. The table is the contract with the page
// (command_table.hpp).
#include "context.hpp"
#include "requests.hpp"

#include <quorvel/app/command_table.hpp>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace quorvel::app {

namespace {

using commands::ArgReader;
using commands::CommandResultValue;
using commands::Ctx;

// Ties what the page may call to the function that does it. Only the row leaves this table,
// through command_table; the function pointer is used by run_command alone.
struct CommandEntry {
  CommandRow row;
  CommandResultValue (*fn)(Ctx&, const ArgReader&);
};

constexpr bool kTask = true;
constexpr bool kSync = false;
constexpr std::span<const ArgumentRow> kNone{};

// In these tables the flag after the name says whether the argument is required. A "req" argument
// also names its request type and the table describing it.
constexpr ArgumentRow kScrubTextArgs[] = {{"req", true, "ScrubTextRequest", commands::kScrubTextRequest}};
constexpr ArgumentRow kScrubClipboardArgs[] = {{"req", false, "ScrubClipboardRequest", commands::kScrubClipboardRequest}};
constexpr ArgumentRow kScrubFileArgs[] = {{"path", true}, {"languageHint", false}};
constexpr ArgumentRow kScrubPdfArgs[] = {{"req", true, "ScrubPdfRequest", commands::kScrubPdfRequest}};
constexpr ArgumentRow kSpanIdArgs[] = {{"spanId", true}};
constexpr ArgumentRow kAddManualSpanArgs[] = {{"req", true, "AddManualSpanRequest", commands::kAddManualSpanRequest}};
constexpr ArgumentRow kUpdateSpanKindArgs[] = {{"spanId", true}, {"kind", true}};
constexpr ArgumentRow kRestoreResponseArgs[] = {{"responseText", true}};
constexpr ArgumentRow kUpdateSettingsArgs[] = {{"req", true, "UpdateSettingsRequest", commands::kUpdateSettingsRequest}};
constexpr ArgumentRow kPackSelectionArgs[] = {{"primaryPack", true}, {"activePreset", false}, {"autoMode", false}};
// Both may be left out; export_redacted_pdf then fills in "burn_in" and 200.
constexpr ArgumentRow kRedactedPdfArgs[] = {{"mode", false}, {"dpi", false}};
constexpr ArgumentRow kRestoredDocumentArgs[] = {{"text", true}, {"format", true}};

// Two names may share a function: scrub_with_vault runs scrub_text, and create_or_wipe_session
// runs clear_memory. The task flag decides in dispatch_parsed which thread the function runs on.
constexpr std::array kCommands = {
    CommandEntry{{"scrub_text", kTask, kScrubTextArgs}, commands::scrub_text},
    CommandEntry{{"scrub_with_vault", kTask, kScrubTextArgs}, commands::scrub_text},
    CommandEntry{{"scrub_clipboard", kTask, kScrubClipboardArgs}, commands::scrub_clipboard},
    CommandEntry{{"scrub_file", kTask, kScrubFileArgs}, commands::scrub_file},
    CommandEntry{{"scrub_pdf", kTask, kScrubPdfArgs}, commands::scrub_pdf},
    CommandEntry{{"toggle_span", kSync, kSpanIdArgs}, commands::toggle_span},
    CommandEntry{{"add_manual_span", kSync, kAddManualSpanArgs}, commands::add_manual_span},
    CommandEntry{{"update_span_kind", kSync, kUpdateSpanKindArgs}, commands::update_span_kind},
    CommandEntry{{"get_vault_entries", kSync, kNone}, commands::get_vault_entries},
    CommandEntry{{"restore_response", kSync, kRestoreResponseArgs}, commands::restore_response},
    CommandEntry{{"copy_clean_text", kSync, kNone}, commands::copy_clean_text},
    CommandEntry{{"clear_memory", kSync, kNone}, commands::clear_memory},
    CommandEntry{{"create_or_wipe_session", kSync, kNone}, commands::clear_memory},
    CommandEntry{{"get_app_status", kSync, kNone}, commands::get_app_status},
    CommandEntry{{"update_settings", kSync, kUpdateSettingsArgs}, commands::update_settings},
    CommandEntry{{"update_pack_selection", kSync, kPackSelectionArgs}, commands::update_pack_selection},
    CommandEntry{{"list_packs", kSync, kNone}, commands::list_packs},
    CommandEntry{{"get_third_party_licenses", kSync, kNone}, commands::get_third_party_licenses},
    CommandEntry{{"list_ocr_languages", kTask, kNone}, commands::list_ocr_languages},
    CommandEntry{{"download_model", kTask, kNone}, commands::download_model},
    CommandEntry{{"pick_and_import_model_folder", kTask, kNone}, commands::pick_and_import_model_folder},
    CommandEntry{{"pick_input_file", kTask, kNone}, commands::pick_input_file},
    CommandEntry{{"export_clean_text_file", kTask, kNone}, commands::export_clean_text_file},
    CommandEntry{{"export_clean_docx", kTask, kNone}, commands::export_clean_docx},
    CommandEntry{{"export_clean_pdf", kTask, kNone}, commands::export_clean_pdf},
    CommandEntry{{"export_redacted_pdf", kTask, kRedactedPdfArgs}, commands::export_redacted_pdf},
    CommandEntry{{"export_restored_document", kTask, kRestoredDocumentArgs}, commands::export_restored_document},
};

// No command name is shorter or longer than these, so a name outside the
// range is refused without comparing.
constexpr std::size_t kShortestName = 9;
constexpr std::size_t kLongestName = 28;
// Keeps the two limits true: a new command with a name of 8 or 29 characters stops the build here,
// where otherwise find_command would refuse it at run time.
static_assert(std::ranges::all_of(kCommands, [](const CommandEntry& e) {
  return e.row.name.size() >= kShortestName && e.row.name.size() <= kLongestName;
}));

// The pointer leads into the constant table, so it stays valid for a task that runs after the call
// has returned. Null means there is no such command; names are compared exactly.
const CommandEntry* find_command(std::string_view name) {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  for (const CommandEntry& entry : kCommands) {
    if (entry.row.name == name) return &entry;
  }
  return nullptr;
}

// The page's texts may be sensitive: once a call is done, the copies the
// arguments held are overwritten before the memory goes back.
void wipe_strings(Json& value) {
  if (value.is_string()) {
    auto& s = value.get_ref<std::string&>();
    // Works on the string in place through a reference, and over its capacity, not its size, so
    // that leftovers of a longer earlier text behind the current end go too.
    secure_zero(s.data(), s.capacity());
  } else if (value.is_structured()) {
    // Arrays and objects are walked down to their strings; numbers, booleans and null are left as
    // they are.
    for (Json& item : value) wipe_strings(item);
  }
}

// Runs one command on the current thread and turns each outcome into a result: a value, an error
// text, or an exception caught here. Nothing the command throws reaches the worker pool or the
// host's call, so the caller still has a result to reply with.
CommandResult run_command(CommandRuntime::Impl& runtime, const CommandEntry& entry, CommandArgs& args) {
  Ctx ctx(runtime);
  ArgReader reader(entry.row, args);
  CommandResult result;
  try {
    CommandResultValue value = entry.fn(ctx, reader);
    if (value) {
      // A command that set text has it sent as it stands; otherwise the JSON value is serialized.
      // The value is wiped only after that, because dump_json reads it.
      result = {true, value->text ? std::move(*value->text) : dump_json(value->value)};
      wipe_strings(value->value);
    } else {
      result = {false, std::move(value.error())};
    }
  } catch (const std::exception& e) {
    result = {false, commands::task_failure_text(&e)};
  } catch (...) {
    // Something that is not a std::exception was thrown, so there is no message to pass on.
    result = {false, commands::task_failure_text(nullptr)};
  }
  // Placed after the try block so that it runs on success, error and exception alike. The reader
  // works on args, so this cannot move ahead of the command.
  wipe_strings(args.value);
  return result;
}

}  // namespace

namespace commands {

// An exception whose what() is "boom" gives: task panicked with message "boom". Null stands for a
// thrown value without a message.
std::string task_failure_text(const std::exception* error) {
  if (error == nullptr) return "task panicked";
  return std::string("task panicked with message \"") + error->what() + "\"";
}

}  // namespace commands

// Returns copies in table order, so a caller may change its list without touching the dispatch.
std::vector<CommandRow> command_table() {
  std::vector<CommandRow> table;
  table.reserve(kCommands.size());
  for (const CommandEntry& entry : kCommands) table.push_back(entry.row);
  return table;
}

std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

CommandRuntime::CommandRuntime(AppState& state, Host& host, RuntimeOptions options)
    : impl_(std::make_unique<Impl>(state, host, options)) {}

// A zero count means each posted task has replied. The joins are still needed: a worker drops the
// count before it calls notify_all, and must be done with idle_cv before impl_ goes away.
CommandRuntime::~CommandRuntime() {
  wait_idle();
  impl_->workers.join();
  impl_->blocking.join();
}

AppState& CommandRuntime::state() noexcept { return impl_->state; }
Host& CommandRuntime::host() noexcept { return impl_->host; }

// Returns at once when no task is queued or running. Sync commands are not counted. A task must
// not call this, since its own count would keep it waiting for ever.
void CommandRuntime::wait_idle() {
  std::unique_lock lock(impl_->idle_mutex);
  impl_->idle_cv.wait(lock, [&] { return impl_->running == 0; });
}

// False means the name is unknown and reply was not called. True means reply has been called or,
// for a task, will be called from a worker. The name is checked before the arguments are parsed,
// so an unknown command with broken JSON is still reported as unknown.
bool CommandRuntime::handle(std::string_view name, std::string_view args_json, CommandReply reply) {
  const CommandEntry* entry = find_command(name);
  if (entry == nullptr) return false;
  CommandArgs args;
  // Empty text is not parsed and leaves the arguments at their default, which suits commands that
  // take none.
  if (!args_json.empty()) {
    auto parsed = parse_json_tracking_duplicates(args_json);
    if (!parsed) {
      reply({false, "invalid args for command `" + std::string(name) + "`: " + parsed.error()});
      return true;
    }
    args.value = std::move(parsed->value);
    // Repeated keys are carried beside the value, since the parsed object alone no longer shows
    // them.
    args.duplicates = std::move(parsed->duplicates);
  }
  return dispatch_parsed(*this, name, std::move(args), std::move(reply));
}

// The entry for arguments that are already parsed; handle ends here too. It looks the name up
// itself because it can be called without handle.
bool dispatch_parsed(CommandRuntime& runtime, std::string_view name, CommandArgs args, CommandReply reply) {
  const CommandEntry* entry = find_command(name);
  if (entry == nullptr) {
    wipe_strings(args.value);  // the host's only copy
    return false;
  }
  CommandRuntime::Impl& impl = runtime.impl();
  if (!entry->row.task) {
    // A sync command replies on the caller's thread, before this function returns.
    reply(run_command(impl, *entry, args));
    return true;
  }
  {
    std::lock_guard lock(impl.idle_mutex);
    // Counted before posting, so a wait_idle that starts right after this call cannot miss a task
    // still in the queue.
    ++impl.running;
  }
  // The task owns the arguments and the reply, as the caller's frame may be gone when it runs. The
  // lambda is mutable because run_command wipes the arguments in place.
  asio::post(impl.workers, [&impl, entry, args = std::move(args), reply = std::move(reply)]() mutable {
    reply(run_command(impl, *entry, args));
    {
      std::lock_guard lock(impl.idle_mutex);
      // Lowered only after the reply, so an idle runtime has no answers outstanding. The mutex
      // keeps the change from falling between a waiter's test and its sleep.
      --impl.running;
    }
    impl.idle_cv.notify_all();
  });
  return true;
}

}  // namespace quorvel::app
