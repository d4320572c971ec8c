/*
 * Makes a short-lived certificate, starts the Python server as a child process and learns its port
 * from the first line the child prints. Each step that fails in the constructor sets error_, and
 * port_ then stays at 0, which is what ok() looks at. The destructor goes by pid_ and work_ alone,
 * so it also cleans up after a constructor that stopped halfway.
 */
#include "https_fixture.hpp"

#include <quorvel/testsupport/process.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace quorvel::app::testing {
namespace fs = std::filesystem;

using testsupport::run_quietly;

HttpsFixture::HttpsFixture(const fs::path& root, std::string user_agent, std::chrono::seconds lifetime) {
  std::string pattern = (fs::temp_directory_path() / "quorvel-https-XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) work_ = made;
  if (work_.empty()) {
    error_ = "cannot make a temporary folder";
    return;
  }
  cert_ = work_ / "cert.pem";
  const fs::path key = work_ / "key.pem";
  if (!run_quietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key.string(), "-out", cert_.string(), "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
            "subjectAltName=IP:127.0.0.1"})) {
    error_ = "openssl could not make a certificate";
    return;
  }

  int out[2];
  if (::pipe(out) != 0) {
    error_ = "pipe failed";
    return;
  }
  std::vector<std::string> argv = {QUORVEL_PYTHON3, QUORVEL_HTTPS_FIXTURE_SCRIPT, "--cert", cert_.string(), "--key",
                                   key.string(), "--root", root.string(), "--lifetime",
                                   std::to_string(lifetime.count()), "--user-agent", user_agent};
  // These pointers lead into the strings of argv, so argv must stay unchanged until posix_spawn
  // has returned.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    // After a failed spawn the value of pid_ is unspecified; -1 keeps the destructor from
    // signalling some other process.
    pid_ = -1;
    error_ = "cannot start " QUORVEL_PYTHON3;
    return;
  }
  // The first line says where it listens.
  std::string line;
  // The parent has closed its write end by now, so a child that exits without printing a newline
  // ends the loop with end of file instead of blocking it.
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  // "PORT 43121" gives 43121, read from offset 5; with another first line port_ stays 0 and that
  // line goes into the error.
  if (line.rfind("PORT ", 0) == 0) port_ = std::atoi(line.c_str() + 5);
  if (port_ <= 0) error_ = "the fixture server did not start: " + line;
}

HttpsFixture::~HttpsFixture() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::error_code ignored;
  if (!work_.empty()) fs::remove_all(work_, ignored);
}

std::string HttpsFixture::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace quorvel::app::testing
