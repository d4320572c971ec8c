#include <quorvel/app/settings.hpp>

#include <gtest/gtest.h>

TEST(Settings, DefaultRecord) {
  quorvel::app::AppSettings s;
  EXPECT_EQ(s.hotkey, "CommandOrControl+Shift+K");
}
