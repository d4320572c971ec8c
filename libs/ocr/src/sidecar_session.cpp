// One "quorvel-ocr --image-stream" child for a session's images: each image
// goes in as its length line and bytes, each answer comes back as one line.
// Standard error is drained all along, so that neither side can block on a
// full pipe; it only carries the failure message of a child that ends.
#include "sidecar_session.hpp"

#include "sidecar_child.hpp"
#include "sidecar_output.hpp"
#include "sidecar_process.hpp"

#include "quorvel/base/wiped_buffer.hpp"

#include <optional>
#include <sys/wait.h>

namespace quorvel::ocr::detail {
namespace {

constexpr std::size_t kMaxErrorBytes = 64 * 1024;

class SidecarImageSession final : public OcrImageSession {
 public:
  explicit SidecarImageSession(SidecarSettings settings) : settings_(std::move(settings)) {}

  std::expected<OcrDocument, OcrError> ocr_image_bytes(std::span<const std::uint8_t> image) override {
    auto answer = exchange(image);
    if (!answer) child_.reset();  // killed and reaped; the next image starts another
    return answer;
  }

 private:
  std::expected<void, OcrError> start();
  std::expected<OcrDocument, OcrError> exchange(std::span<const std::uint8_t> image);
  std::expected<OcrDocument, OcrError> ended_without_answer(const WipedBuffer& partial, const std::string& errors,
                                                           Clock::time_point deadline);

  SidecarSettings settings_;
  std::optional<SpawnedSidecar> child_;
};

std::expected<OcrDocument, OcrError> SidecarImageSession::ended_without_answer(const WipedBuffer& partial,
                                                                              const std::string& errors,
                                                                              Clock::time_point deadline) {
  child_->to_child.reset();
  auto status = wait_for_exit(child_->child, deadline);
  if (!status) return std::unexpected(status.error());
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    return std::unexpected(OcrError::execution(error_output_text(errors)));
  }
  return read_document_output(partial.view());  // what a single call would make of it
}

std::expected<void, OcrError> SidecarImageSession::start() {
  auto path = locate_sidecar(settings_);
  if (!path) return std::unexpected(path.error());
  auto spawned = spawn_sidecar(*path, {"--image-stream"}, true);
  if (!spawned) return std::unexpected(spawned.error());
  child_.emplace(std::move(*spawned));
  return {};
}

std::expected<OcrDocument, OcrError> SidecarImageSession::exchange(std::span<const std::uint8_t> image) {
  const auto deadline = Clock::now() + settings_.time_limit;
  if (!child_) {
    if (auto started = start(); !started) return std::unexpected(started.error());
  }
  SpawnedSidecar& c = *child_;
  if (!c.from_out.valid() || !c.from_err.valid() || !c.to_child.valid()) {
    return std::unexpected(OcrError::execution("quorvel-ocr ended early"));
  }

  const std::string header = std::to_string(image.size()) + "\n";
  std::span<const std::uint8_t> parts[2] = {
      {reinterpret_cast<const std::uint8_t*>(header.data()), header.size()}, image};
  std::size_t part = 0;
  WipedBuffer line;  // the answer carries the page's text
  std::string errors;
  SigpipeBlock no_sigpipe;
  ChildPump pump(c, deadline, kMaxErrorBytes);
  std::span<const std::uint8_t> written_all;
  for (;;) {
    while (part < 2 && parts[part].empty()) ++part;
    if (!c.from_out.valid() && !c.from_err.valid()) return ended_without_answer(line, errors, deadline);
    const std::size_t before = line.size();
    if (auto round = pump.round(part < 2 ? parts[part] : written_all, line, errors); !round) {
      return std::unexpected(round.error());
    }
    const std::size_t end = line.view().find('\n', before);
    if (end != std::string_view::npos) {
      // One answer per image: nothing may follow it.
      if (end + 1 != line.size() || part < 2) {
        return std::unexpected(OcrError::invalid_output("more than one answer for one image"));
      }
      auto doc = read_document_output(line.view().substr(0, end));
      line.wipe();
      return doc;
    }
  }
}

}  // namespace

std::unique_ptr<OcrImageSession> open_sidecar_session(const SidecarSettings& settings) {
  return std::make_unique<SidecarImageSession>(settings);
}

}  // namespace quorvel::ocr::detail
