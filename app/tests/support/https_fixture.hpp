// A loopback HTTPS server for tests and benchmarks of the model store
// (https_fixture.py): a certificate made on the spot with the openssl
// program, the files of one folder served on 127.0.0.1, and paths that
// answer 404, drop the connection, omit Content-Length or stall (see the
// script). The server is stopped when the object goes away and ends by
// itself after `lifetime` in any case.
//
//   HttpsFixture server(files_dir);
//   client_options.ca_file = server.ca_file();
//   std::string url = server.url("/ok/config.json");
#pragma once

#include <sys/types.h>

#include <quorvel/testsupport/files.hpp>

#include <chrono>
#include <filesystem>
#include <string>

namespace quorvel::app::testing {

class HttpsFixture {
 public:
  // Serves `root`; requests must carry `user_agent` unless it is empty.
  explicit HttpsFixture(const std::filesystem::path& root, std::string user_agent = "Quorvel/1.0.0",
                        std::chrono::seconds lifetime = std::chrono::seconds(120));
  HttpsFixture(const HttpsFixture&) = delete;
  HttpsFixture& operator=(const HttpsFixture&) = delete;
  ~HttpsFixture();

  [[nodiscard]] bool ok() const noexcept { return port_ > 0; }
  [[nodiscard]] const std::string& error() const noexcept { return error_; }
  [[nodiscard]] int port() const noexcept { return port_; }
  [[nodiscard]] const std::filesystem::path& ca_file() const noexcept { return cert_; }
  // "https://127.0.0.1:<port>" + path
  [[nodiscard]] std::string url(const std::string& path) const;

 private:
  std::filesystem::path work_;
  std::filesystem::path cert_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

using testsupport::TempDir;

}  // namespace quorvel::app::testing
