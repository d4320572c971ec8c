// The open dialog that approves a document: the file the user picks is
// the one the file scrubs may then read.
#include "context.hpp"
#include "dialogs.hpp"

#include <quorvel/app/input_paths.hpp>

namespace quorvel::app::commands {

CommandResultValue pick_input_file(Ctx& ctx, const ArgReader&) {
  DialogRequest request{DialogKind::OpenFile,
                        {},
                        {FileFilter{"Documents & Images", {"pdf", "docx", "png", "jpg", "jpeg", "tif", "tiff", "md", "txt"}}}};
  auto choice = ctx.blocking([&] { return ctx.host.show_dialog(request); });
  if (!choice) return std::unexpected(choice.error());
  if (!*choice) return Json(nullptr);
  auto picked = choice_to_path(**choice);
  if (!picked) return std::unexpected("Invalid selected file path: " + picked.error());
  auto approved = approve_input_path(ctx.state, *picked);
  if (!approved) return std::unexpected(approved.error());
  return Json(path_text(*approved));
}

}  // namespace quorvel::app::commands
