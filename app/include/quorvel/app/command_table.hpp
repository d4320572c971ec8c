// The commands the page can invoke: the one place that names each command
// and the argument keys it reads. The dispatcher runs this table, the
// argument reader refuses a key that a command's row does not declare (a
// fault of the command's code, reported as a task failure), and the page's
// copy, ui/src/contract.generated.ts, is generated from it by
// quorvel-ui-contract; the test "app.ui_contract" fails while the two differ.
//
//   for (const CommandRow& c : command_table())
//     for (const ArgumentRow& a : c.args) use(c.name, a.key, a.required);
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace quorvel::app {

// One field of a request record; the record may come as an object (keys
// exact, unknown keys ignored) or as an array with one element per field,
// in this order.
struct FieldSpec {
  std::string_view key;
  bool required = false;
  std::string_view alias = {};  // a second accepted key for the same field
};

// One top-level argument. A required one must be present (it may be null
// where the command says so); an optional one that is absent or null is
// not given. A record argument names its record and fields.
struct ArgumentRow {
  std::string_view key;
  bool required = false;
  std::string_view record = {};  // e.g. "ScrubTextRequest"; empty for a plain value
  std::span<const FieldSpec> fields = {};
};

struct CommandRow {
  std::string_view name;
  bool task = false;  // runs on the worker pool; otherwise inside the call
  std::span<const ArgumentRow> args;
};

// Every command, in the dispatcher's order.
std::vector<CommandRow> command_table();

}  // namespace quorvel::app
