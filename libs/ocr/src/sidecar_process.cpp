// One call, one child: a poll loop that feeds standard input while draining
// standard output and standard error (so neither side can block on a full
// pipe), and a deadline after which the child is killed. Every path out of
// run_sidecar reaps the child.
#include "sidecar_process.hpp"

#include "sidecar_child.hpp"

#include <sys/wait.h>

namespace quorvel::ocr::detail {

std::expected<WipedBuffer, OcrError> run_sidecar(const std::filesystem::path& executable,
                                                 const std::vector<std::string>& args,
                                                 std::optional<std::span<const std::uint8_t>> input,
                                                 std::chrono::milliseconds time_limit) {
  const auto deadline = Clock::now() + time_limit;
  auto spawned = spawn_sidecar(executable, args, input.has_value());
  if (!spawned) return std::unexpected(spawned.error());
  UniqueFd& to_child = spawned->to_child;
  UniqueFd& from_out = spawned->from_out;
  UniqueFd& from_err = spawned->from_err;

  WipedBuffer stdout_bytes;  // the child's output is the document's text
  std::string stderr_bytes;
  std::span<const std::uint8_t> pending = input.value_or(std::span<const std::uint8_t>{});
  {
    SigpipeBlock no_sigpipe;
    ChildPump pump(*spawned, deadline, std::string::npos);
    if (pending.empty()) to_child.reset();
    while (to_child.valid() || from_out.valid() || from_err.valid()) {
      if (auto round = pump.round(pending, stdout_bytes, stderr_bytes); !round) {
        return std::unexpected(round.error());
      }
      if (pending.empty()) to_child.reset();  // end of input for the child
    }
  }

  // Both streams are closed; the child is about to exit (or has).
  auto status = wait_for_exit(spawned->child, deadline);
  if (!status) return std::unexpected(status.error());
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    stdout_bytes.wipe();
    return std::unexpected(OcrError::execution(error_output_text(stderr_bytes)));
  }
  return stdout_bytes;
}

}  // namespace quorvel::ocr::detail
