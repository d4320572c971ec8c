#include "global_shortcut.hpp"
#include "gtk_host.hpp"
#include "inactivity_timer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quorvel::shell {
namespace {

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

TEST(ShellInactivityTimer, TicksAtOnceThenEveryPeriodAndStopsWhenDestroyed) {
  std::atomic<int> ticks{0};
  {
    InactivityTimer timer(std::chrono::seconds(1), [&] { ++ticks; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ticks.load() < 1 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(ticks.load(), 1);  // the first tick comes at once
    while (ticks.load() < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(ticks.load(), 2);
  }
  const int after = ticks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(ticks.load(), after);
}

}  // namespace
}  // namespace quorvel::shell
