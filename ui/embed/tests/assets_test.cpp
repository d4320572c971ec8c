// Checks the built page as the desktop shell will serve it.
#include "quorvel/ui_assets/assets.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using quorvel::ui_assets::all;
using quorvel::ui_assets::find;

std::string text_of(const quorvel::ui_assets::Asset& a) {
  return {reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size()};
}

TEST(UiAssets, IndexIsFoundByItsPathsAndNotByOthers) {
  const auto* index = find("/index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(find("/"), index);
  EXPECT_EQ(find(""), index);
  EXPECT_EQ(find("/index.html?x=1#top"), index);
  EXPECT_EQ(index->mime, "text/html; charset=utf-8");
  EXPECT_EQ(find("/missing.js"), nullptr);
  EXPECT_EQ(find("/../index.html"), nullptr);
  EXPECT_EQ(find("index.html"), nullptr);
}

// The content-security policy forbids inline scripts and data: fonts; the
// page only works when everything it loads is one of its own files.
TEST(UiAssets, EveryFileThePageLoadsIsCompiledInAndNothingIsInline) {
  const std::string html = text_of(*find("/index.html"));
  EXPECT_NE(html.find("<title>Quorvel — Offline AI &amp; PDF Redactor</title>"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos);
  const std::regex ref(R"re((?:src|href)="\./([^"]+)")re");
  int refs = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), ref), end; it != end; ++it, ++refs) {
    EXPECT_NE(find("/" + (*it)[1].str()), nullptr) << (*it)[1].str();
  }
  EXPECT_EQ(refs, 3);  // one module script, one stylesheet, the icon
  EXPECT_EQ(std::regex_search(html, std::regex("<script(?![^>]*src=)")), false);

  int fonts = 0;
  for (const auto& a : all()) {
    if (a.mime == "text/css; charset=utf-8") {
      EXPECT_EQ(text_of(a).find("url(data:"), std::string::npos) << a.path;
    }
    if (a.mime == "font/woff2" || a.mime == "font/woff") ++fonts;
    EXPECT_FALSE(a.bytes.empty()) << a.path;
  }
  EXPECT_GT(fonts, 0);
}

// The application icon is the page's favicon, so a browser never asks for
// a /favicon.ico that is not there.
TEST(UiAssets, TheApplicationIconIsThePagesFavicon) {
  const std::string html = text_of(*find("/index.html"));
  std::smatch icon;
  ASSERT_TRUE(std::regex_search(html, icon, std::regex(R"re(<link rel="icon" type="image/png"[^>]* href="\.([^"]+)")re")));
  const auto* png = find(icon[1].str());
  ASSERT_NE(png, nullptr) << icon[1].str();
  EXPECT_EQ(png->mime, "image/png");
  EXPECT_EQ(text_of(*png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(UiAssets, PolicyEndsWithTheHostsIpcOrigin) {
  EXPECT_EQ(quorvel::ui_assets::content_security_policy("ipc://localhost"),
            "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self'; "
            "img-src 'self' data:; connect-src 'self' ipc: ipc://localhost");
  EXPECT_EQ(quorvel::ui_assets::content_security_policy(""),
            std::string(quorvel::ui_assets::kContentSecurityPolicy));
}

}  // namespace
