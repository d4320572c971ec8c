// Running a helper program (openssl, curl, tesseract, sha256sum ...) from a
// test or a benchmark and telling only whether it succeeded.
//
//   if (!quorvel::testsupport::run_quietly({"openssl", "req", "-x509", ...})) fail("no certificate");
//
// Part of quorvel_testsupport, which tests and benchmarks link; never the product.
#pragma once

#include <string>
#include <vector>

namespace quorvel::testsupport {

// Runs argv[0] (looked up on PATH) to completion with its standard output
// discarded, and its error output too unless `show_errors`; true when it
// exits with status 0.
bool run_quietly(const std::vector<std::string>& argv, bool show_errors = false);

}  // namespace quorvel::testsupport
