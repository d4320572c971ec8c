// The id of an input line that is not valid JSON, so that its sender still
// gets an answer (an error) instead of waiting for ever.
//
//   if (auto id = id_of_unreadable_line(line)) reply_error(*id, ...);
//
// The line is scanned token by token, not parsed: strings are skipped by
// their quotes and escapes whatever they hold, containers by their
// brackets, and the value of the root object's key "id" is taken when it is
// a number or a string that reads on its own. A line whose structure is
// broken before that key has no id.
#pragma once

#include <quorvel/base/json.hpp>

#include <optional>
#include <string_view>

namespace quorvel::headless {

std::optional<Json> id_of_unreadable_line(std::string_view line);

}  // namespace quorvel::headless
