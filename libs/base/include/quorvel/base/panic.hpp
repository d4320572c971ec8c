// Programming errors: broken built-in data (an invalid built-in manifest, a
// built-in pattern that does not compile) is not a runtime failure but a bug.
// `panic` throws the one exception type of the code base; task boundaries
// (a command's background task, start-up) catch it with `run_guarded` and
// turn it into the task's error text. An allocation that fails there (the
// input was too much for the machine) becomes the text "out of memory".
#pragma once

#include <expected>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quorvel {

class ProgrammingError : public std::logic_error {
 public:
  explicit ProgrammingError(const std::string& message) : std::logic_error(message) {}
};

[[noreturn]] void panic(std::string_view message);

inline constexpr std::string_view kOutOfMemory = "out of memory";

// Runs `f` and returns its value, or the panic message when it panicked, or
// kOutOfMemory when an allocation failed.
template <class F>
auto run_guarded(F&& f) -> std::expected<std::invoke_result_t<F>, std::string> {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
      std::forward<F>(f)();
      return {};
    } else {
      return std::forward<F>(f)();
    }
  } catch (const ProgrammingError& e) {
    return std::unexpected(std::string(e.what()));
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string(kOutOfMemory));
  } catch (const std::length_error&) {  // a size past what a container can hold
    return std::unexpected(std::string(kOutOfMemory));
  }
}

}  // namespace quorvel
