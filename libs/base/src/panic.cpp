/*
 * Turns a message into a thrown ProgrammingError, so control never returns to the caller.
 */
#include "quorvel/base/panic.hpp"

namespace quorvel {

void panic(std::string_view message) { throw ProgrammingError(std::string(message)); }

}  // namespace quorvel
