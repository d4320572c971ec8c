#include "cli.hpp"

#include <quorvel/base/panic.hpp>

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  // Unsynchronised, standard input reads through a file buffer that reports
  // a read error (stdin redirected from a folder) instead of a quiet end.
  std::ios::sync_with_stdio(false);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto status = quorvel::run_guarded([&] { return quorvel::tools::run_scrub_tool(args, std::cin, std::cout, std::cerr); });
  if (!status) {
    std::cerr << "quorvel-scrub: " << status.error() << '\n';
    return 1;
  }
  return *status;
}
