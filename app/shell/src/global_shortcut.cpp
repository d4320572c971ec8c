/*
 * Turns one accelerator into passive X key grabs on the root window and calls back when the key is
 * pressed. bind() translates the key name to a keycode, grabs it under an error trap and installs
 * on_x_event as a GDK filter; the filter asks matches() and then calls fire(). unbind() undoes
 * both halves, and bind() starts with it, so an object holds at most one shortcut.
 */
#include "global_shortcut.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

#include <string_view>
#include <utility>

namespace quorvel::shell {
namespace {

// State bits compared with the binding; the lock bits are left out. Ctrl+Shift+K with Num Lock on
// arrives as 4|1|16 = 21, and masking gives 5, the stored value.
constexpr unsigned kRelevantModifiers = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;
// Caps Lock, Num Lock (Mod2 on common keymaps) and both.
constexpr unsigned kIgnorable[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Null without a display or on another GDK backend such as Wayland, where the Xlib macro must not
// be used.
Display* x_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent* /*event*/, gpointer data) {
  const auto* xevent = static_cast<XEvent*>(native);
  const auto* shortcut = static_cast<GlobalShortcut*>(data);
  if (xevent->type == KeyPress && shortcut->matches(xevent->xkey.keycode, xevent->xkey.state)) shortcut->fire();
  // The event is only observed, so GDK goes on handling it.
  return GDK_FILTER_CONTINUE;
}

// X compares a grab's modifiers exactly, so one shortcut takes four grabs, and releasing it must
// walk the same four.
void grab(Display* display, unsigned keycode, unsigned modifiers, bool on) {
  const Window root = DefaultRootWindow(display);
  for (unsigned extra : kIgnorable) {
    if (on) {
      XGrabKey(display, static_cast<int>(keycode), modifiers | extra, root, False, GrabModeAsync, GrabModeAsync);
    } else {
      XUngrabKey(display, static_cast<int>(keycode), modifiers | extra, root);
    }
  }
}

}  // namespace

// GDK's filter list holds a bare pointer to this object, so it has to be taken out before the
// object dies.
GlobalShortcut::~GlobalShortcut() { unbind(); }

std::expected<void, std::string> GlobalShortcut::bind(const app::Accelerator& accelerator,
                                                      std::function<void()> on_pressed) {
  unbind();
  Display* display = x_display();
  if (display == nullptr) return std::unexpected(std::string("global shortcuts need an X11 display"));
  const KeySym keysym = XStringToKeysym(x_keysym_name(accelerator.key).c_str());
  // 0 is never a real X keycode, so it stands for both an unknown name and a key the keyboard
  // lacks.
  const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  if (keycode == 0) return std::unexpected("the key " + accelerator.key + " is not on this keyboard");
  unsigned modifiers = 0;
  if (accelerator.control) modifiers |= ControlMask;
  if (accelerator.shift) modifiers |= ShiftMask;
  if (accelerator.alt) modifiers |= Mod1Mask;
  if (accelerator.super) modifiers |= Mod4Mask;

  GdkDisplay* gdk_display = gdk_display_get_default();
  // A key held by another client raises an X error, which GDK treats as fatal outside a trap.
  // XSync brings the replies in before the trap is popped.
  gdk_x11_display_error_trap_push(gdk_display);
  grab(display, keycode, modifiers, true);
  XSync(display, False);
  if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
    // Some of the four grabs may have succeeded; release them all so a refused shortcut leaves
    // nothing behind.
    grab(display, keycode, modifiers, false);
    XSync(display, False);
    return std::unexpected(std::string("the shortcut is already taken by another program"));
  }
  keycode_ = keycode;
  modifiers_ = modifiers;
  on_pressed_ = std::move(on_pressed);
  gdk_window_add_filter(gdk_get_default_root_window(), on_x_event, this);
  filtering_ = true;
  return {};
}

void GlobalShortcut::unbind() {
  if (!filtering_) return;
  // GDK finds the filter by function and data together, so both must equal those given in bind().
  gdk_window_remove_filter(gdk_get_default_root_window(), on_x_event, this);
  filtering_ = false;
  if (Display* display = x_display()) {
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    grab(display, keycode_, modifiers_, false);
    XSync(display, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  }
  keycode_ = 0;
  modifiers_ = 0;
  on_pressed_ = nullptr;
}

bool GlobalShortcut::matches(unsigned keycode, unsigned state) const {
  return filtering_ && keycode == keycode_ && (state & kRelevantModifiers) == modifiers_;
}

std::string x_keysym_name(const std::string& key) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"Space", "space"},         {"Enter", "Return"},           {"Backspace", "BackSpace"},
      {"PageUp", "Page_Up"},      {"PageDown", "Page_Down"},     {"Comma", "comma"},
      {"Period", "period"},       {"Slash", "slash"},            {"Semicolon", "semicolon"},
      {"Quote", "apostrophe"},    {"BracketLeft", "bracketleft"}, {"BracketRight", "bracketright"},
      {"Backslash", "backslash"}, {"Backquote", "grave"},        {"Minus", "minus"},
      {"Equal", "equal"},         {"Plus", "plus"},              {"PrintScreen", "Print"},
  };
  for (const auto& [name, keysym] : kNames) {
    if (key == name) return std::string(keysym);
  }
  // An unlisted name passes through unchanged; if X does not know it, bind() reports the key as
  // not on the keyboard.
  return key;  // letters, digits, F1–F24, Tab, Escape, Delete, Insert, Home, End, Up, Down, Left, Right
}

}  // namespace quorvel::shell
