// The desktop program: reads the settings, builds the shared application
// state and the command runtime, opens the window "main" with the page and
// runs GTK's main loop until the program ends.
//
//   int main(int argc, char** argv) { return quorvel::shell::run(argc, argv); }
//
// Without a graphical display it prints one line and returns 1.
#pragma once

namespace quorvel::shell {

int run(int argc, char** argv);

}  // namespace quorvel::shell
