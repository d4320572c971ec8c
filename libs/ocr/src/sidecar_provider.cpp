/*
 * Runs one sidecar process per PDF, image or language query and turns its output into records.
 * Each such call locates the executable anew, passes the choice of work as command-line flags and
 * the document through standard input, and returns the first error met on the way. Image sessions
 * are opened by open_sidecar_session with the same settings.
 */
#include "quorvel/ocr/sidecar_provider.hpp"

#include "sidecar_output.hpp"
#include "sidecar_process.hpp"
#include "sidecar_session.hpp"

#include <system_error>

namespace quorvel::ocr {
namespace {

std::expected<WipedBuffer, OcrError> invoke_sidecar(const SidecarSettings& settings,
                                                    const std::vector<std::string>& args,
                                                    std::optional<std::span<const std::uint8_t>> input) {
  auto path = detail::locate_sidecar(settings);
  if (!path) return std::unexpected(path.error());
  return detail::run_sidecar(*path, args, input, settings.time_limit);
}

std::expected<OcrDocument, OcrError> read_document(std::expected<WipedBuffer, OcrError> output) {
  if (!output) return std::unexpected(output.error());
  auto doc = detail::read_document_output(output->view());
  // The records hold their own strings by now, so the raw document text can be wiped whether or
  // not reading succeeded.
  output->wipe();
  return doc;
}

}  // namespace

std::expected<OcrDocument, OcrError> SidecarOcrProvider::ocr_pdf_bytes(std::span<const std::uint8_t> pdf,
                                                                       bool force_ocr) const {
  std::vector<std::string> args{"--stdin"};
  if (force_ocr) args.emplace_back("--force-ocr");
  // An empty pdf still counts as input: the child gets a pipe that is closed at once, not our
  // standard input.
  return read_document(invoke_sidecar(settings_, args, pdf));
}

std::expected<OcrDocument, OcrError> SidecarOcrProvider::ocr_image_bytes(
    std::span<const std::uint8_t> image) const {
  return read_document(invoke_sidecar(settings_, {"--image", "--stdin"}, image));
}

std::unique_ptr<OcrImageSession> SidecarOcrProvider::open_image_session() const {
  return detail::open_sidecar_session(settings_);
}

std::expected<std::vector<OcrLanguageStatus>, OcrError> SidecarOcrProvider::list_available_ocr_languages()
    const {
  auto output = invoke_sidecar(settings_, {"--list-languages"}, std::nullopt);
  if (!output) return std::unexpected(output.error());
  auto identifiers = detail::read_language_output(output->view());
  if (!identifiers) return std::unexpected(identifiers.error());
  return detail::language_statuses(*identifiers);
}

}  // namespace quorvel::ocr
