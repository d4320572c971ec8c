// The web view that shows the page, and the bridge between the page and
// the back end.
//
// The page is served from its compiled-in files over the "quorvel" scheme
// (registered secure and CORS-enabled) with the page's content-security
// policy as a response header. It talks to us through one WebKit
// script-message handler with replies, "quorvel"; every message is JSON:
//   {"kind":"invoke","command":NAME,"args":{...}}  → {"ok":RESULT} | {"error":TEXT}
//     (an unknown NAME: {"error":"Command NAME not found"}, as quorvel-headless answers)
//   {"kind":"clipboard","text":TEXT}               → {"ok":null}   | {"error":TEXT}
//   {"kind":"open","url":URL}                      → {"ok":null}   | {"error":TEXT}
// and we call back into it through window.__quorvelHost.emit(NAME, PAYLOAD)
// and window.__quorvelHost.drag({type, paths}).
//
// The view runs in an ephemeral context (no cache, storage, cookies or
// favicons on disk), cannot navigate away from the app's scheme, opens no
// windows and offers only the editing items in its context menu.
#pragma once

#include <quorvel/app/command_args.hpp>

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace quorvel::shell {

inline constexpr std::string_view kPageScheme = "quorvel";
inline constexpr std::string_view kPageUrl = "quorvel://app/index.html";

struct PageHandlers {
  // Runs a named command with its parsed arguments; `done` gets (ok, body):
  // the compact JSON result or the error text. May answer from any thread.
  // Returns false for an unknown command (then `done` is never called).
  std::function<bool(std::string_view command, app::CommandArgs args,
                     std::function<void(bool ok, std::string body)> done)>
      invoke;
  std::function<std::expected<void, std::string>(std::string_view text)> write_clipboard;
  std::function<std::expected<void, std::string>(std::string_view url)> open_link;
  // Paths dropped on the window, before the page hears of them (main thread).
  std::function<void(const std::vector<std::string>& paths)> files_dropped;
  // Development builds: a message of kind "probe" (smoke tests).
  std::function<void(std::string_view text)> probe;
};

struct PageOptions {
  bool developer_extras = false;
  std::string probe_script;  // injected at document end when not empty
};

// Creates the view (main thread). The handlers must outlive it.
WebKitWebView* create_page_view(const PageHandlers& handlers, const PageOptions& options);

// Delivers one broadcast event to the page (main thread).
void deliver_event(WebKitWebView* view, std::string_view event, std::string_view payload_json);

}  // namespace quorvel::shell
