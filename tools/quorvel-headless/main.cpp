// quorvel-headless: the real back end with a scripted host, speaking JSON
// lines on standard input and output. Opens no port and no window.
#include "line_id.hpp"
#include "scripted_host.hpp"

#include <quorvel/app/app_state.hpp>
#include <quorvel/app/command_args.hpp>
#include <quorvel/app/commands.hpp>
#include <quorvel/app/inactivity_timer.hpp>
#include <quorvel/app/settings.hpp>
#include <quorvel/app/shell_actions.hpp>

#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr const char* kHelp = R"(quorvel-headless: the Quorvel back end driven by JSON lines (no window, no port).

Usage: quorvel-headless [--data-dir DIR]

  --data-dir DIR   settings and models folder (default: the desktop program's
                   per-user data folder)
  --help           this text

Each input line is one JSON object:
  {"id":N,"command":NAME,"args":{...}}    runs a command
  {"dialog":KIND,"answer":PATH|null}       the next dialog of KIND gets this answer
                                           (KIND: "open" document, "folder" model
                                           folder, "save" export; null cancels; a
                                           "file://" answer is a URL)
  {"drop":[PATH,...]}                      files dropped on the window (approved)
  {"hotkey":true}                          the global shortcut was pressed
  {"tray":ITEM}                            a tray item: "open", "scrub", "clear", "quit"
  {"clipboard":TEXT}                       sets the clipboard text
  {"close":true}                           the window is closed
Each output line is one JSON object, in the order things happen:
  {"id":N,"ok":RESULT}  or  {"id":N,"error":TEXT}
  {"event":NAME,"payload":...}
Every line that carries an id is answered: one that cannot be read, or that
names no command, gets an error. A lone UTF-16 surrogate escape in a string
("\ud800") is read as U+FFFD.
A dialog with no queued answer waits for one until the input ends. End of
input (or "close", or the tray's "quit") waits for running commands, wipes
the session and exits with status 0.
)";

using quorvel::Json;
namespace app = quorvel::app;

std::optional<app::DialogKind> dialog_kind(std::string_view name) {
  if (name == "open") return app::DialogKind::OpenFile;
  if (name == "folder") return app::DialogKind::PickFolder;
  if (name == "save") return app::DialogKind::SaveFile;
  return std::nullopt;
}

// Both values go through the JSON writer, so quotes or line ends in `text` are escaped and the
// answer stays on one line. Id 7 gives {"id":7,"error":"..."}.
std::string error_line(const Json& id, std::string_view text) {
  return "{\"id\":" + quorvel::dump_json(id) + ",\"error\":" + quorvel::dump_json(Json(std::string(text))) + "}";
}

// A line with an id and none of the desktop's keys asks for an answer.
bool is_request_without_command(const Json& message) {
  // {"id":3} counts as a request and gets an error, while {"id":3,"close":true} does not and
  // closes the window.
  if (!message.contains("id")) return false;
  for (const char* key : {"dialog", "drop", "hotkey", "tray", "clipboard", "close"}) {
    if (message.contains(key)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path data_dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kHelp;
      return 0;
    }
    // When `--data-dir` is the last word it has no value, fails this test and is reported below as
    // an unknown argument with status 2.
    if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc) {
      data_dir = argv[++i];
      continue;
    }
    std::cerr << "quorvel-headless: unknown argument " << argv[i] << " (see --help)\n";
    return 2;
  }
  if (data_dir.empty()) data_dir = app::settings::host_app_data_dir();

  std::ios::sync_with_stdio(false);
  // Every output line goes through the host's lock. std::cin is tied to
  // std::cout by default, so each getline would flush std::cout on this
  // thread without that lock while a worker writes an answer: lines came out
  // twice or torn under load.
  std::cin.tie(nullptr);
  // Declared before the state and the runtime, so it is destroyed after them; commands and replies
  // hold references to it.
  quorvel::headless::ScriptedHost host(std::cout, data_dir);
  auto registry = std::make_shared<const quorvel::packs::PackRegistry>(quorvel::packs::PackRegistry::builtin());
  app::AppState state(app::settings::load_settings(), registry);
  state.data_dir = data_dir;
  app::adopt_host_folders(state, host);
  app::register_startup_shortcut(state, host);

  {
    // The inner block ends the timer and the runtime, in that order, while `state` and `host`
    // still exist.
    app::CommandRuntime runtime(state, host);
    auto timer = app::start_session_auto_clear(state, host);

    std::string line;
    // The exit request is tested first, so that after a tray "quit" the loop ends without blocking
    // on another line. A request made by another thread during getline is noticed only once that
    // call returns.
    while (!host.exit_requested() && std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      auto parsed = app::parse_json_tracking_duplicates(line);
      if (!parsed || !parsed->value.is_object()) {
        // Whoever sent an id waits for its answer: it gets the reason.
        if (auto id = parsed ? std::nullopt : quorvel::headless::id_of_unreadable_line(line)) {
          host.write_line(error_line(*id, "The request could not be read: " + parsed.error()));
          continue;
        }
        // Reached by broken lines with no usable id and by lines such as [1], which parse but are
        // not objects. There is no id to answer to, so the note goes to standard error and
        // standard output keeps to JSON lines. `parsed.error()` may be read only when parsing
        // failed.
        std::cerr << "quorvel-headless: input line is not a JSON object"
                  << (parsed ? std::string() : ": " + parsed.error()) << '\n';
        continue;
      }
      const Json& message = parsed->value;
      // Tested before the desktop keys, so a line with both "command" and "close" runs the command
      // and does not close.
      if (message.contains("command") || is_request_without_command(message)) {
        Json id = message.contains("id") ? message["id"] : Json(nullptr);
        // The start of either answer, built once: id 7 gives {"id":7, and a command without an id
        // is answered with null.
        const std::string prefix = "{\"id\":" + quorvel::dump_json(id) + ",";
        if (!message.contains("command") || !message["command"].is_string()) {
          host.write_line(error_line(id, "command must be a string"));
          continue;
        }
        const std::string name = message["command"].get<std::string>();
        // `prefix` is captured by copy because a command may answer from a worker after this loop
        // pass has ended. On success the body is already JSON and goes in as it is; on failure it
        // is plain text and has to be quoted.
        auto reply = [&host, prefix](app::CommandResult result) {
          host.write_line(result.ok ? prefix + "\"ok\":" + result.body + "}"
                                    : prefix + "\"error\":" + quorvel::dump_json(Json(result.body)) + "}");
        };
        // False means no command has this name, and the error is then sent from here.
        if (!app::dispatch_parsed(runtime, name, app::take_args_below(*parsed, "args"), reply)) {
          reply({false, app::command_not_found_text(name)});
        }
      } else if (message.contains("dialog")) {
        auto kind = message["dialog"].is_string() ? dialog_kind(message["dialog"].get<std::string>()) : std::nullopt;
        if (!kind) {
          std::cerr << "quorvel-headless: unknown dialog kind\n";
          continue;
        }
        // A missing answer counts as null, and anything that is not a string, such as a number,
        // also cancels the dialog.
        const Json answer = message.contains("answer") ? message["answer"] : Json(nullptr);
        if (answer.is_string()) {
          std::string text = answer.get<std::string>();
          if (text.starts_with("file://")) {
            host.queue_dialog_answer(*kind, app::DialogChoice(app::FileUrl{text}));
          } else {
            host.queue_dialog_answer(*kind, app::DialogChoice(std::filesystem::path(text)));
          }
        } else {
          host.queue_dialog_answer(*kind, std::nullopt);
        }
      } else if (message.contains("drop")) {
        std::vector<std::filesystem::path> paths;
        if (message["drop"].is_array()) {
          for (const Json& p : message["drop"]) {
            // Entries that are not strings are skipped; a "drop" that is no array passes on an
            // empty list.
            if (p.is_string()) paths.emplace_back(p.get<std::string>());
          }
        }
        app::approve_dropped_paths(state, paths);
      } else if (message.contains("hotkey")) {
        // Only the key matters here, as with "close": {"hotkey":false} triggers the shortcut too.
        app::handle_hotkey(host);
      } else if (message.contains("tray")) {
        if (message["tray"].is_string()) app::handle_tray_item(state, host, message["tray"].get<std::string>());
      } else if (message.contains("clipboard")) {
        if (message["clipboard"].is_string()) (void)host.write_clipboard_text(message["clipboard"].get<std::string>());
      } else if (message.contains("close")) {
        // Leaves the loop rather than main, so the shutdown steps below still run.
        break;
      } else {
        std::cerr << "quorvel-headless: input line not understood\n";
      }
    }
    // The window-close path: running commands finish (waiting dialogs are
    // cancelled), then the session is wiped and the engine released.
    host.end_of_input();
    // Must follow `end_of_input()`: a command waiting in a dialog would otherwise never finish and
    // this call would hang. The wipe comes last, so that no running command can put data back into
    // the session after it.
    runtime.wait_idle();
    app::clear_vault_and_notify(state, host, true);
  }
  // Status 0 after end of input or "close"; a code given to `request_exit` takes precedence.
  return host.exit_requested().value_or(0);
}
