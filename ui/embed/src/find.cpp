/*
 * Resolves a URL path to one of the page's assets by exact match, and builds the page's
 * content-security policy.
 */
#include "quorvel/ui_assets/assets.hpp"

#include <algorithm>

namespace quorvel::ui_assets {

const Asset* find(std::string_view url_path) {
  const auto cut = url_path.find_first_of("?#");
  if (cut != std::string_view::npos) url_path = url_path.substr(0, cut);
  // Must follow the cut, so that "/?x=1" becomes "/" and still gives the index.
  if (url_path.empty() || url_path == "/") url_path = "/index.html";
  const auto assets = all();
  const auto it = std::find_if(assets.begin(), assets.end(),
                               [&](const Asset& a) { return a.path == url_path; });
  return it == assets.end() ? nullptr : &*it;
}

std::string content_security_policy(std::string_view ipc_origin) {
  std::string policy(kContentSecurityPolicy);
  if (!ipc_origin.empty()) {
    // The origin extends whichever directive ends the constant, so connect-src has to stay last
    // there.
    policy += ' ';
    policy += ipc_origin;
  }
  return policy;
}

}  // namespace quorvel::ui_assets
