/*
 * Hands the process arguments to the shell and returns its status.
 */
#include <quorvel/shell/run.hpp>

int main(int argc, char** argv) { return quorvel::shell::run(argc, argv); }
