/*
 * Runs the tool under run_guarded and turns an error it returns into one prefixed line and exit
 * status 1.
 */
#include "commands.hpp"

#include <quorvel/base/panic.hpp>

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto status = quorvel::run_guarded([&] { return quorvel::tools::doc::run_doc_tool(args, std::cout, std::cerr); });
  if (!status) {
    std::cerr << "quorvel-doc: " << status.error() << '\n';
    return 1;
  }
  return *status;
}
