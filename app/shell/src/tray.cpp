/*
 * Builds the tray menu from a fixed table of items and hands it to an AppIndicator. An item with
 * an id carries that id as object data, and its "activate" signal runs one shared handler, which
 * passes the id to the stored callback. The handler reaches the callback through a static state
 * object, so it still works after the function that set it up has returned.
 */
#include "tray.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace quorvel::shell {
namespace {

struct TrayItem {
  const char* id;  // empty: a separator
  const char* label;
};

struct TrayState {
  std::function<void(std::string_view)> on_item;
  AppIndicator* indicator = nullptr;
};

void on_activate(GtkMenuItem* item, gpointer data) {
  auto* state = static_cast<TrayState*>(data);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "quorvel-id"));
  // Calling an empty std::function would throw through GTK's C frames, so a missing callback makes
  // the click do nothing.
  if (id != nullptr && state->on_item) state->on_item(id);
}

}  // namespace

std::expected<void, std::string> create_tray(const std::filesystem::path& icon_dir,
                                             std::function<void(std::string_view id)> on_item) {
  // A string_view does not promise the terminating zero that GTK's label argument needs, hence the
  // std::string.
  static const std::string scrub_label(kTrayScrubLabel);
  const TrayItem items[] = {
      {"open", "Open Quorvel"}, {"scrub", scrub_label.c_str()}, {"clear", "Wipe Session"},
      {"", ""},                 {"quit", "Quit Quorvel"},
  };
  // The tray lives as long as the process.
  static TrayState state;
  state.on_item = std::move(on_item);

  GtkWidget* menu = gtk_menu_new();
  if (menu == nullptr) return std::unexpected(std::string("the tray menu could not be created"));
  for (const auto& item : items) {
    GtkWidget* widget = *item.id == '\0' ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.label);
    if (widget == nullptr) return std::unexpected(std::string("a tray menu item could not be created"));
    if (*item.id != '\0') {
      // GObject stores this bare pointer without copying the text. The ids are string literals, so
      // they remain valid when an item is chosen later.
      g_object_set_data(G_OBJECT(widget), "quorvel-id", const_cast<char*>(item.id));
      g_signal_connect(widget, "activate", G_CALLBACK(on_activate), &state);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  // Widgets start hidden; showing the menu alone would leave its items invisible.
  gtk_widget_show_all(menu);

  // AppIndicator shows icons by name from a folder; ours ships beside the
  // program. Without it the indicator falls back to the application icon.
  const bool have_icon = std::filesystem::exists(icon_dir / "quorvel-tray.png");
  state.indicator = app_indicator_new_with_path("quorvel", have_icon ? "quorvel-tray" : "quorvel",
                                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir.c_str());
  if (state.indicator == nullptr) return std::unexpected(std::string("the tray icon could not be created"));
  app_indicator_set_title(state.indicator, "Quorvel");
  app_indicator_set_menu(state.indicator, GTK_MENU(menu));
  app_indicator_set_status(state.indicator, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

}  // namespace quorvel::shell
