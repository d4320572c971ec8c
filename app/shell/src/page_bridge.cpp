/*
 * Builds the web view and carries traffic both ways between it and the back end. create_page_view
 * registers the asset scheme, connects the signal handlers and ties a heap PageContext to the
 * view; that context gives the script and drag handlers their callbacks and the drag state. A
 * script message is parsed, checked and routed by its kind, then answered through a PendingReply,
 * either at once or through answer_later when a command finishes. Events and drag notices go to
 * the page as JavaScript source through run_page_script, so whatever is spliced into them must be
 * valid JSON text.
 */
#include "page_bridge.hpp"

#include "main_thread.hpp"

#include <quorvel/app/command_args.hpp>
#include <quorvel/base/json.hpp>
#include <quorvel/ui_assets/assets.hpp>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <openssl/crypto.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace quorvel::shell {
namespace {

// What the view's signal handlers need; lives as long as the view.
struct PageContext {
  PageHandlers handlers;
  bool dropping = false;  // between GTK's drag-drop and its data
  bool dragging = false;  // a drag is over the view
};

// --- Assets over the app's scheme ---------------------------------------

void serve_asset(WebKitURISchemeRequest* request, gpointer /*unused*/) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is looked up as "/". An unknown path ends the request with a GError,
  // not with a 404 response.
  const ui_assets::Asset* asset = ui_assets::find(path != nullptr ? path : "/");
  if (asset == nullptr) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The assets are static data: the stream reads them in place.
  GBytes* bytes = g_bytes_new_static(asset->bytes.data(), asset->bytes.size());
  // The stream takes its own reference to the bytes, and the response its own to the stream, so
  // ours can be dropped as soon as each has been handed on.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->bytes.size()));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  const std::string mime(asset->mime);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", std::string(ui_assets::kContentSecurityPolicy).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// --- Script messages ------------------------------------------------------

// Texts from the back end and file names need not be valid UTF-8; the
// page gets replacement characters rather than no answer at all.
std::string dump_lossy(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The body is spliced in unescaped and must already be JSON: "null" gives {"ok":null}, while a
// bare word would give the page a reply it cannot parse.
std::string reply_ok(std::string_view body_json) { return "{\"ok\":" + std::string(body_json) + "}"; }

// Unlike reply_ok, this takes plain text: the JSON library quotes and escapes it, so quotes or
// line breaks in an error cannot break the reply.
std::string reply_error(std::string_view text) {
  Json reply = Json::object();
  reply["error"] = std::string(text);
  return dump_lossy(reply);
}

// Owns one pending reply until it is answered on the main thread.
struct PendingReply {
  // Both pointers are held by counted references, because a command may answer long after the
  // signal handler that received them has returned.
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // The page receives a JavaScript string holding JSON, not an object, and parses it itself.
  void answer(const std::string& text) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

// Keys given twice are the arguments' business (the command that reads one
// fails with "duplicate field"); anywhere else the message is malformed, as
// when the whole message was refused for it.
bool has_duplicate_outside_args(const app::ParsedJson& message) {
  // A path must lie below "args" to pass: ["args","req"] is left to the command, while ["kind"]
  // fails, and so does ["args"] alone, which means that the whole argument object was given twice.
  for (const app::KeyPath& path : message.duplicates) {
    if (path.size() < 2 || path.front() != "args") return true;
  }
  return false;
}

// Walks arrays and object values recursively. The capacity is cleared, not just the size, so bytes
// left behind the current end of a string go too.
void wipe_strings(Json& value) {
  if (value.is_string()) {
    auto& s = value.get_ref<std::string&>();
    OPENSSL_cleanse(s.data(), s.capacity());
  } else if (value.is_structured()) {
    for (Json& item : value) wipe_strings(item);
  }
}

// Lets a command finish on a pool thread, since JavaScriptCore values are created on the main
// thread here. The answer is queued even when the caller is already on that thread, so it is never
// sent from inside the invoke handler.
void answer_later(std::shared_ptr<PendingReply> pending, std::string text) {
  post_to_main([pending = std::move(pending), text = std::move(text)] { pending->answer(text); });
}

// Returns TRUE on every path, which tells WebKit that the reply is taken care of, now or later.
// Each path therefore has to answer, or see to it that a command does; otherwise the page's
// promise stays open.
gboolean on_script_message(WebKitUserContentManager* /*manager*/, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* page = static_cast<PageContext*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    pending->answer(reply_error("malformed message"));
    return TRUE;
  }
  gchar* raw = jsc_value_to_string(value);
  // The message is read once, by the command layer's reader: the arguments
  // go to the dispatcher as they were parsed, duplicate keys recorded for the
  // command that reads them (as quorvel-headless hands them over). A text
  // with half a surrogate pair (JSON.stringify escapes it) is read with
  // U+FFFD in its place. Messages carry document text: every copy is zeroed
  // once the message has been handled.
  auto message = app::parse_json_tracking_duplicates(raw);
  // The length comes from strlen, so the wipe has to come after the parse, which still needs the
  // text, and before the free.
  OPENSSL_cleanse(raw, std::strlen(raw));
  g_free(raw);
  // Declared after `message` and so destroyed before it: the strings are wiped while the JSON
  // still exists, on early returns as well. The pointer is null when parsing failed and there is
  // nothing to wipe.
  struct WipedMessage {
    Json* value;
    ~WipedMessage() {
      if (value != nullptr) wipe_strings(*value);
    }
  } wiped{message ? &message->value : nullptr};
  // The order of the tests matters: the parse result is checked before it is dereferenced, and
  // "kind" is looked up only in an object that contains it.
  if (!message || !message->value.is_object() || has_duplicate_outside_args(*message) ||
      !message->value.contains("kind") || !message->value["kind"].is_string()) {
    pending->answer(reply_error("malformed message"));
    return TRUE;
  }
  const std::string kind = message->value["kind"].get<std::string>();
  // A missing field and one that is not a string give the same nullopt, so {"text":5} is treated
  // like a message without "text".
  auto text_field = [&](const char* key) -> std::optional<std::string> {
    auto it = message->value.find(key);
    if (it == message->value.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };

  if (kind == "invoke") {
    auto command = text_field("command");
    if (!command) {
      pending->answer(reply_error("malformed message"));
      return TRUE;
    }
    // The callback holds its own share of `pending`, which keeps the reply alive after this
    // function returns.
    const bool handled = page->handlers.invoke(
        *command, app::take_args_below(*message, "args"),
        [pending](bool ok, std::string body) { answer_later(pending, ok ? reply_ok(body) : reply_error(body)); });
    // An unknown command never calls the callback, so the reply is sent from here; for a known
    // one, answering here as well would reply twice.
    if (!handled) pending->answer(reply_error(app::command_not_found_text(*command)));
  } else if (kind == "clipboard") {
    auto text = text_field("text");
    // A missing text becomes the same kind of error value as a failed clipboard write, so one line
    // below answers both.
    auto written = text ? page->handlers.write_clipboard(*text) : std::unexpected(std::string("malformed message"));
    pending->answer(written ? reply_ok("null") : reply_error(written.error()));
  } else if (kind == "open") {
    auto url = text_field("url");
    auto opened = url ? page->handlers.open_link(*url) : std::unexpected(std::string("malformed message"));
    pending->answer(opened ? reply_ok("null") : reply_error(opened.error()));
  } else if (kind == "probe" && page->handlers.probe) {
    // Reached only when a probe handler is set; without one this kind is refused as malformed. A
    // missing text is reported as an empty one.
    page->handlers.probe(text_field("text").value_or(""));
    pending->answer(reply_ok("null"));
  } else {
    pending->answer(reply_error("malformed message"));
  }
  return TRUE;
}

// No completion callback is passed, so the script's result and any exception it throws go
// unnoticed here.
void run_page_script(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// Only a "drop" carries `paths`, and it does so even when the list is empty. The guard in the
// script discards the notice while the page has not yet installed its host object.
void deliver_drag(WebKitWebView* view, std::string_view type, const std::vector<std::string>& paths = {}) {
  Json drag = Json::object();
  drag["type"] = std::string(type);
  if (type == "drop") {
    Json list = Json::array();
    for (const auto& path : paths) list.push_back(path);
    drag["paths"] = std::move(list);
  }
  run_page_script(view, "window.__quorvelHost && window.__quorvelHost.drag(" + dump_lossy(drag) + ");");
}

// --- Policies ---------------------------------------------------------------

bool is_app_url(std::string_view uri) {
  const std::string prefix = std::string(kPageScheme) + "://app/";
  return uri.substr(0, prefix.size()) == prefix;
}

// TRUE means that the decision has been made here. Other types, such as responses, return FALSE
// and are left to WebKit's default.
gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer /*unused*/) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri != nullptr && is_app_url(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView* /*view*/, WebKitNavigationAction* /*action*/, gpointer /*unused*/) {
  return nullptr;  // no new windows
}

gboolean on_permission_request(WebKitWebView* /*view*/, WebKitPermissionRequest* request, gpointer /*unused*/) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// An allow-list: a stock action not named here, including one added by a later WebKit, is removed
// from the menu.
bool is_editing_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION:  // separators
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return true;
    default:
      return false;
  }
}

gboolean on_context_menu(WebKitWebView* /*view*/, WebKitContextMenu* menu, GdkEvent* /*event*/,
                         WebKitHitTestResult* /*hit*/, gpointer /*unused*/) {
  // Items are collected first and removed afterwards, because removing one during the walk would
  // change the list being walked.
  std::vector<WebKitContextMenuItem*> unwanted;
  for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    if (!is_editing_action(webkit_context_menu_item_get_stock_action(item))) unwanted.push_back(item);
  }
  for (auto* item : unwanted) webkit_context_menu_remove(menu, item);
  // Drop separators left at either end or doubled.
  bool only_separators = true;
  // Starts from true, so a menu with no items left is suppressed just like one holding only
  // separators; a single real item is enough to show it.
  for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
    if (!webkit_context_menu_item_is_separator(WEBKIT_CONTEXT_MENU_ITEM(node->data))) only_separators = false;
  }
  return only_separators ? TRUE : FALSE;  // TRUE: no menu at all
}

// --- File drops -------------------------------------------------------------
// WebKit's own drop handling would hand the page File objects without paths
// (or navigate to the file). The window takes file drops itself: paths are
// approved first, then the page hears of them.

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* /*context*/, gint /*x*/, gint /*y*/, guint /*time*/,
                        gpointer data) {
  auto* page = static_cast<PageContext*>(data);
  // The first motion of a drag is reported as "enter" and later ones as "over", until a leave or a
  // drop clears the flag.
  deliver_drag(WEBKIT_WEB_VIEW(widget), page->dragging ? "over" : "enter");
  page->dragging = true;
  return FALSE;  // WebKit goes on with its own handling
}

// While a drop is under way the page is told nothing and `dragging` stays set;
// on_drag_data_received then ends the drag for both.
void on_drag_leave(GtkWidget* widget, GdkDragContext* /*context*/, guint /*time*/, gpointer data) {
  auto* page = static_cast<PageContext*>(data);
  if (page->dropping) return;  // GTK sends a leave right before the drop
  page->dragging = false;
  deliver_drag(WEBKIT_WEB_VIEW(widget), "leave");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint /*x*/, gint /*y*/, guint time,
                      gpointer data) {
  auto* page = static_cast<PageContext*>(data);
  // Set before the data is requested, because on_drag_data_received uses this flag to tell our
  // request from WebKit's own.
  page->dropping = true;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;  // the drop is ours
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint /*x*/, gint /*y*/,
                           GtkSelectionData* selection, guint /*info*/, guint time, gpointer data) {
  auto* page = static_cast<PageContext*>(data);
  if (!page->dropping) return;  // WebKit asking for data while dragging over
  page->dropping = false;
  page->dragging = false;
  // This handler runs ahead of the widget's own, so stopping the emission keeps WebKit from
  // handling the same drop a second time.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
      if (gchar* file_name = g_filename_from_uri(*uri, nullptr, nullptr)) {
        paths.emplace_back(file_name);
        g_free(file_name);
      }
    }
    g_strfreev(uris);
  }
  // A drop without any usable path is reported to the source as failed. The FALSE says that the
  // source must not delete its originals, as it would for a move.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  // Approval gets the file names byte for byte, while the page may see replacement characters in
  // names that are not valid UTF-8. It comes first so that a command the page sends in response
  // finds the paths approved.
  if (page->handlers.files_dropped) page->handlers.files_dropped(paths);
  deliver_drag(WEBKIT_WEB_VIEW(widget), "drop", paths);
}

}  // namespace

WebKitWebView* create_page_view(const PageHandlers& handlers, const PageOptions& options) {
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Registered on the context before the view exists, so that the very first load can already be
  // served by serve_asset.
  webkit_web_context_register_uri_scheme(context, std::string(kPageScheme).c_str(), serve_asset, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kPageScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kPageScheme).c_str());

  // Holds a copy of the handlers; whatever their closures refer to still has to outlive the view.
  auto* page = new PageContext{handlers};
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The null world name means the page's own script world, so page scripts see the handler. The
  // name must match the detail of the signal connected next.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "quorvel", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::quorvel", G_CALLBACK(on_script_message), page);
  if (!options.probe_script.empty()) {
    WebKitUserScript* script = webkit_user_script_new(
        options.probe_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, nullptr));
  // The view keeps its own references to the context and the content manager, so these two end
  // with it.
  g_object_unref(context);
  g_object_unref(content);
  // Ties the context's lifetime to the view: GObject calls the deleter when the view is finalized,
  // so nobody else may free it.
  g_object_set_data_full(G_OBJECT(view), "quorvel-page", page,
                         [](gpointer data) { delete static_cast<PageContext*>(data); });

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, options.developer_extras ? TRUE : FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), page);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), page);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), page);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), page);
  // The reference is still floating, as for any new GTK widget; the container it is added to takes
  // ownership.
  return view;
}

// The name is quoted and escaped here, but the payload goes into the script as it is and must be
// JSON. An empty payload becomes null, so emit still gets two arguments. As with drags, an event
// sent before the page has its host object is lost.
void deliver_event(WebKitWebView* view, std::string_view event, std::string_view payload_json) {
  Json name = std::string(event);
  const std::string payload = payload_json.empty() ? std::string("null") : std::string(payload_json);
  run_page_script(view, "window.__quorvelHost && window.__quorvelHost.emit(" + name.dump() + "," + payload + ");");
}

}  // namespace quorvel::shell
