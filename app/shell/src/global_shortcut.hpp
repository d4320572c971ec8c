// The system-wide shortcut on X11: a passive key grab on the root window
// and a GDK filter that recognises the key.
//
// keybinder 0.3 never fires for combinations with Shift (the default
// Ctrl+Shift+K among them), although the X server delivers them with the
// right state, so the grab is our own. Caps Lock and Num Lock are ignored:
// the key is grabbed with each of their combinations.
#pragma once

#include <quorvel/app/accelerator.hpp>

#include <expected>
#include <functional>
#include <string>

namespace quorvel::shell {

class GlobalShortcut {
 public:
  GlobalShortcut() = default;
  ~GlobalShortcut();
  GlobalShortcut(const GlobalShortcut&) = delete;
  GlobalShortcut& operator=(const GlobalShortcut&) = delete;

  // Main thread. Replaces any earlier binding; the error says why the key
  // could not be grabbed (another program holds it, no X11 display).
  std::expected<void, std::string> bind(const app::Accelerator& accelerator, std::function<void()> on_pressed);
  void unbind();

  // Internal: the filter's entry.
  bool matches(unsigned keycode, unsigned state) const;
  void fire() const {
    if (on_pressed_) on_pressed_();
  }

 private:
  unsigned keycode_ = 0;
  unsigned modifiers_ = 0;
  bool filtering_ = false;
  std::function<void()> on_pressed_;
};

// The X keysym name of a canonical key name ("K" → "K", "PageUp" →
// "Page_Up", "Comma" → "comma").
std::string x_keysym_name(const std::string& key);

}  // namespace quorvel::shell
