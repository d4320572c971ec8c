// What a command's code sees: the shared state, the host, and the
// runtime's blocking pool. Internal to the command layer.
#pragma once

#include "args.hpp"

#include <quorvel/app/app_state.hpp>
#include <quorvel/app/commands.hpp>
#include <quorvel/app/host.hpp>
#include <quorvel/base/json.hpp>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <exception>
#include <expected>
#include <future>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quorvel::app::commands {

// The text of a blocking task that ended by an exception, as the page sees
// it.
std::string task_failure_text(const std::exception* error);

template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};

}  // namespace quorvel::app::commands

namespace quorvel::app {

struct CommandRuntime::Impl {
  Impl(AppState& s, Host& h, const RuntimeOptions& options)
      : state(s), host(h), workers(options.worker_threads), blocking(options.blocking_threads) {}

  AppState& state;
  Host& host;
  asio::thread_pool workers;
  asio::thread_pool blocking;

  std::mutex idle_mutex;
  std::condition_variable idle_cv;
  std::size_t running = 0;
};

}  // namespace quorvel::app

namespace quorvel::app::commands {

class Ctx {
 public:
  explicit Ctx(CommandRuntime::Impl& runtime) : state(runtime.state), host(runtime.host), runtime_(runtime) {}

  AppState& state;
  Host& host;

  // Runs `f` on the blocking pool and waits for it. An exception inside
  // becomes the task-failure text; a function that itself returns
  // std::expected<T, std::string> has its error passed through unchanged.
  template <class F>
  auto blocking(F&& f) {
    using R = std::invoke_result_t<F&>;
    if constexpr (is_expected<R>::value) {
      using Out = std::expected<typename R::value_type, std::string>;
      auto joined = run_on_pool<R>(f);
      if (!joined) return Out(std::unexpect, std::move(joined.error()));
      return Out(std::move(*joined));
    } else {
      return run_on_pool<R>(f);
    }
  }

  // Starts `f` on the blocking pool without waiting; the future gives its
  // result (or the task-failure text). `f` must own what it uses.
  template <class F>
  auto spawn_blocking(F f) {
    using R = std::invoke_result_t<F&>;
    auto promise = std::make_shared<std::promise<std::expected<R, std::string>>>();
    auto done = promise->get_future();
    asio::post(runtime_.blocking, [f = std::move(f), promise]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          f();
          promise->set_value({});
        } else {
          promise->set_value(f());
        }
      } catch (const std::exception& e) {
        promise->set_value(std::unexpected(task_failure_text(&e)));
      } catch (...) {
        promise->set_value(std::unexpected(task_failure_text(nullptr)));
      }
    });
    return done;
  }

  // Broadcasts an event; the host never reports failures.
  void emit(std::string_view event, const Json& payload) { host.emit(event, dump_json(payload)); }

 private:
  template <class R, class F>
  std::expected<R, std::string> run_on_pool(F& f) {
    std::promise<std::expected<R, std::string>> promise;
    auto done = promise.get_future();
    asio::post(runtime_.blocking, [&f, &promise] {
      try {
        if constexpr (std::is_void_v<R>) {
          f();
          promise.set_value({});
        } else {
          promise.set_value(f());
        }
      } catch (const std::exception& e) {
        promise.set_value(std::unexpected(task_failure_text(&e)));
      } catch (...) {
        promise.set_value(std::unexpected(task_failure_text(nullptr)));
      }
    });
    return done.get();
  }

  CommandRuntime::Impl& runtime_;
};

// A command's result: a JSON value, or its compact text already written
// (the scrub responses, which carry whole documents).
struct CommandOutput {
  CommandOutput(Json v) : value(std::move(v)) {}  // NOLINT: results convert implicitly
  static CommandOutput written(std::string text) {
    CommandOutput out(Json(nullptr));
    out.text = std::move(text);
    return out;
  }
  Json value;
  std::optional<std::string> text;
};

using CommandResultValue = std::expected<CommandOutput, std::string>;

// --- Command implementations, one module per file ---------------------------
// scrub.cpp
CommandResultValue scrub_text(Ctx& ctx, const ArgReader& args);
CommandResultValue scrub_clipboard(Ctx& ctx, const ArgReader& args);
// file_scrub.cpp
CommandResultValue scrub_file(Ctx& ctx, const ArgReader& args);
CommandResultValue scrub_pdf(Ctx& ctx, const ArgReader& args);
// spans.cpp
CommandResultValue toggle_span(Ctx& ctx, const ArgReader& args);
CommandResultValue add_manual_span(Ctx& ctx, const ArgReader& args);
CommandResultValue update_span_kind(Ctx& ctx, const ArgReader& args);
// session.cpp
CommandResultValue get_vault_entries(Ctx& ctx, const ArgReader& args);
CommandResultValue restore_response(Ctx& ctx, const ArgReader& args);
CommandResultValue copy_clean_text(Ctx& ctx, const ArgReader& args);
CommandResultValue clear_memory(Ctx& ctx, const ArgReader& args);
// settings_commands.cpp
CommandResultValue get_app_status(Ctx& ctx, const ArgReader& args);
CommandResultValue update_settings(Ctx& ctx, const ArgReader& args);
CommandResultValue update_pack_selection(Ctx& ctx, const ArgReader& args);
CommandResultValue list_packs(Ctx& ctx, const ArgReader& args);
CommandResultValue get_third_party_licenses(Ctx& ctx, const ArgReader& args);
CommandResultValue list_ocr_languages(Ctx& ctx, const ArgReader& args);
// models.cpp
CommandResultValue download_model(Ctx& ctx, const ArgReader& args);
CommandResultValue pick_and_import_model_folder(Ctx& ctx, const ArgReader& args);
// input_file.cpp
CommandResultValue pick_input_file(Ctx& ctx, const ArgReader& args);
// exports.cpp
CommandResultValue export_clean_text_file(Ctx& ctx, const ArgReader& args);
CommandResultValue export_clean_docx(Ctx& ctx, const ArgReader& args);
CommandResultValue export_clean_pdf(Ctx& ctx, const ArgReader& args);
CommandResultValue export_redacted_pdf(Ctx& ctx, const ArgReader& args);
CommandResultValue export_restored_document(Ctx& ctx, const ArgReader& args);

}  // namespace quorvel::app::commands
