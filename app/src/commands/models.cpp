// Model commands: the download of the default model and the import of a
// model folder the user picked.
#include "context.hpp"
#include "dialogs.hpp"

#include <quorvel/app/model_manager.hpp>
#include <quorvel/app/model_manager_json.hpp>

namespace quorvel::app::commands {

namespace {

// Unload, then load from `folder`: afterwards the engine runs on that model.
std::expected<void, std::string> reload_engine(Ctx& ctx, const std::filesystem::path& folder) {
  return ctx.blocking([&]() -> std::expected<void, std::string> {
    ctx.state.engine->unload();
    return ctx.state.engine->ensure_loaded(folder);
  });
}

}  // namespace

CommandResultValue download_model(Ctx& ctx, const ArgReader&) {
  auto folder = ctx.blocking([&]() -> std::expected<std::filesystem::path, std::string> {
    model_manager::DownloadOptions options;
    options.data_dir = ctx.state.settings_dir();
    return model_manager::download_default_model(
        [&](const ModelDownloadProgress& progress) {
          ctx.emit("model-download-progress", model_manager::model_download_progress_json(progress));
        },
        options);
  });
  if (!folder) return std::unexpected(folder.error());
  if (auto loaded = reload_engine(ctx, *folder); !loaded) return std::unexpected(loaded.error());
  if (auto held = ctx.state.settings->lock()) {
    (*held)->model_id = std::string(model_manager::kDefaultModelId);
    (void)settings::save_settings(**held, ctx.state.settings_dir());
  }
  return Json(true);
}

CommandResultValue pick_and_import_model_folder(Ctx& ctx, const ArgReader&) {
  auto choice = ctx.blocking([&] { return ctx.host.show_dialog(DialogRequest{DialogKind::PickFolder, {}, {}}); });
  if (!choice) return std::unexpected(choice.error());
  if (!*choice) return Json(nullptr);
  auto selected = choice_to_path(**choice);
  if (!selected) return std::unexpected("Invalid selected folder path: " + selected.error());
  const std::filesystem::path root = ctx.state.settings_dir() / model_manager::kModelsFolderName;
  // A folder the engine cannot load is refused before anything is copied:
  // once in the store it would be the model every scrub tries.
  auto imported = ctx.blocking([&]() -> std::expected<std::filesystem::path, std::string> {
    if (!model_manager::is_valid_any_model_dir(*selected)) {
      return model_manager::import_local_model_folder_to(*selected, root, true);  // its own refusal text
    }
    if (auto verified = model_manager::verify_if_default_model(*selected); !verified) {
      return std::unexpected(verified.error());
    }
    if (auto loads = ctx.state.engine->try_load(*selected); !loads) {
      return std::unexpected("The engine cannot load this model folder (" + loads.error() + "); nothing was imported.");
    }
    return model_manager::import_local_model_folder_to(*selected, root, true);
  });
  if (!imported) return std::unexpected(imported.error());
  if (auto loaded = reload_engine(ctx, *imported); !loaded) return std::unexpected(loaded.error());
  return Json(path_text(*imported));
}

}  // namespace quorvel::app::commands
