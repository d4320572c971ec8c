/*
 * Checks two helpers against tables of inputs and expected results: one decides which links may be
 * opened, the other turns canonical key names into X keysym names. A failing row prints its input
 * and the loop goes on with the rest.
 */
#include "global_shortcut.hpp"
#include "gtk_host.hpp"

#include <gtest/gtest.h>

namespace quorvel::shell {
namespace {

// The "HTTP" row requires a scheme match that ignores letter case; "example.org" and the empty
// text have no scheme and must be refused.
TEST(ShellLinks, OnlyWebMailAndTelephoneLinksOpen) {
  const struct {
    const char* url;
    bool openable;
  } cases[] = {
      {"https://claude.ai/new", true}, {"HTTP://example.org", true}, {"mailto:a@b.be", true},
      {"tel:+3221234567", true},       {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
      {"ftp://example.org", false},    {"quorvel://app/index.html", false}, {"example.org", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_link(c.url), c.openable) << c.url;
}

TEST(ShellShortcut, CanonicalKeyNamesBecomeXKeysymNames) {
  const struct {
    const char* key;
    const char* keysym;
  } cases[] = {
      {"K", "K"},           {"7", "7"},         {"F5", "F5"},         {"Space", "space"},
      {"Enter", "Return"},  {"PageUp", "Page_Up"}, {"Comma", "comma"}, {"Backquote", "grave"},
      {"PrintScreen", "Print"}, {"Escape", "Escape"},
  };
  for (const auto& c : cases) EXPECT_EQ(x_keysym_name(c.key), c.keysym) << c.key;
}

}  // namespace
}  // namespace quorvel::shell
