// Running work on the GTK main thread from any thread, and waiting for it.
//
// GTK, WebKit, the clipboard and keybinder may only be touched from the
// thread that runs the main loop. Command tasks run on pool threads, so the
// host hands each such call to the main loop and waits for its answer.
// Once the shell is shutting down nothing is handed over any more: the
// caller gets `fallback` at once instead of waiting on a loop that no longer
// runs (a command waiting for a dialog at quit must not hang the exit).
#pragma once

#include <glib.h>

#include <atomic>
#include <future>
#include <type_traits>
#include <utility>

namespace quorvel::shell {

// Set once, after the main loop has returned for good.
inline std::atomic<bool>& main_loop_finished() {
  static std::atomic<bool> finished{false};
  return finished;
}

template <class F, class R = std::invoke_result_t<F&>>
R run_on_main(F work, R fallback) {
  if (g_main_context_is_owner(g_main_context_default())) return work();
  if (main_loop_finished().load()) return fallback;
  auto* task = new std::packaged_task<R()>(std::move(work));
  auto answer = task->get_future();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::packaged_task<R()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::packaged_task<R()>*>(data); });
  // A task dropped unrun (the loop ended first) breaks its promise.
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return fallback;
  }
}

// Fire and forget: `work` runs on the main thread later (never inside this
// call, even on the main thread), in call order.
template <class F>
void post_to_main(F work) {
  auto* task = new F(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<F*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<F*>(data); });
}

}  // namespace quorvel::shell
