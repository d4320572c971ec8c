// Command arguments as parsed JSON, for hosts that read the page's message
// themselves (quorvel-headless reads whole JSON lines, the desktop bridge
// the page's script messages): the message is parsed once and its
// arguments go to the dispatcher as they are. A key given twice
// is not an error of the message as a whole: it is recorded, and the
// command whose argument holds it fails with "duplicate field `{}`".
//
//   auto line = parse_json_tracking_duplicates(text);
//   CommandArgs args = take_args_below(*line, "args");
//   dispatch_parsed(runtime, "toggle_span", std::move(args), reply);
//
// Heavy header (JSON): include only where messages are read.
#pragma once

#include <quorvel/app/commands.hpp>
#include <quorvel/base/json.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::app {

// A path of object keys from the document's root to a key that occurs twice
// in its object; an array element is the component "[]".
using KeyPath = std::vector<std::string>;

struct ParsedJson {
  Json value;                    // a repeated key keeps its last value
  std::vector<KeyPath> duplicates;
};

// Any JSON document; the error names the position, never the content. The
// nesting depth is limited to 512. A lone UTF-16 surrogate escape in a
// string ("\ud800" without its low half, which JSON.stringify writes for a
// text cut inside a pair) is read as U+FFFD: the text is the user's, and a
// browser shows such a unit as that character too.
std::expected<ParsedJson, std::string> parse_json_tracking_duplicates(std::string_view text);

struct CommandArgs {
  Json value = Json::object();
  std::vector<KeyPath> duplicates;  // relative to `value`
};

// The member `key` of the document's root object as the arguments (an
// empty object when absent or null).
CommandArgs args_below(const ParsedJson& document, std::string_view key);
// The same, moved out of the document (which then holds null there): the
// arguments are not copied, so the only copy of their texts is the one the
// dispatcher wipes.
CommandArgs take_args_below(ParsedJson& document, std::string_view key);

// CommandRuntime::handle with arguments already parsed. Their texts are
// wiped once the call is done, or at once for a name that is not a command.
bool dispatch_parsed(CommandRuntime& runtime, std::string_view name, CommandArgs args, CommandReply reply);

}  // namespace quorvel::app
