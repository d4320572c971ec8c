// The built web page, compiled into the program.
//
// Every file of the page (index.html, its script, stylesheet and fonts) is an
// Asset with its URL path, MIME type and bytes. The desktop shell serves them
// from its own URI scheme:
//
//   if (const auto* a = quorvel::ui_assets::find("/index.html")) {
//     respond(a->mime, a->bytes);        // a->bytes lives as long as the program
//   }
//
// The page expects to be served under kContentSecurityPolicy plus the host's
// IPC origin (see content_security_policy).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::ui_assets {

struct Asset {
  std::string_view path;  // "/index.html", "/assets/index-….js"
  std::string_view mime;  // "text/html; charset=utf-8", "font/woff2", …
  std::span<const unsigned char> bytes;
};

/** All files of the page, sorted by path. */
std::span<const Asset> all();

/**
 * The file for a URL path ("/" and "" mean "/index.html"; a query or
 * fragment is ignored), or nullptr when the page has no such file.
 */
const Asset* find(std::string_view url_path);

/** The policy the page runs under, without the host's IPC origin. */
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self'; "
    "img-src 'self' data:; connect-src 'self' ipc:";

/** kContentSecurityPolicy followed by the host's IPC origin, if any. */
std::string content_security_policy(std::string_view ipc_origin);

}  // namespace quorvel::ui_assets
