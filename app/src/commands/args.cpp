/*
 * Turns the JSON text of a call into typed arguments or an error text. Parsing records repeated
 * keys as paths beside the value, and args_below or take_args_below picks out one member together
 * with the paths under it. ArgReader then checks a key against the command's table row, fetches
 * the value and converts it, adding the argument and command names to a failure. For a record it
 * matches the members to the declared fields, which RecordFields gives out by key. Those fields
 * point into the arguments' JSON, which must outlive them.
 */
#include "args.hpp"

#include <limits>
#include <stdexcept>

namespace quorvel::app {

namespace {

constexpr int kMaxDepth = 512;

// An array element is the component "[]": a repeated key is matched to an
// argument by its keys alone.
KeyPath key_path(const JsonPath& path) {
  KeyPath out;
  out.reserve(path.segments().size());
  // The path "items", index 3, "name" becomes {"items", "[]", "name"}.
  for (const JsonPath::Segment& s : path.segments()) out.push_back(s.index ? std::string("[]") : s.key);
  return out;
}

}  // namespace

std::expected<ParsedJson, std::string> parse_json_tracking_duplicates(std::string_view text) {
  JsonReadOptions options;
  options.max_depth = kMaxDepth;
  options.mend_lone_surrogates = true;
  // A repeated key does not fail the parse. Its path is kept so that ArgReader::record can refuse
  // it later, when the declared fields are known.
  options.duplicates = [](const JsonPath&) { return DuplicateKeys::Record; };
  auto document = parse_json_document(text, options);
  if (!document) return std::unexpected(document.error().message());
  ParsedJson out{std::move(document->value), {}};
  out.duplicates.reserve(document->duplicates.size());
  for (const JsonPath& path : document->duplicates) out.duplicates.push_back(key_path(path));
  return out;
}

namespace {

std::vector<KeyPath> duplicates_below(const ParsedJson& document, std::string_view key) {
  std::vector<KeyPath> below;
  for (const KeyPath& path : document.duplicates) {
    // The first component is dropped to make the path relative to the member: for the key "args",
    // {"args", "req", "text"} becomes {"req", "text"}. The path {"args"} alone, the member itself
    // given twice, is left out because nothing would remain of it.
    if (path.size() >= 2 && path.front() == key) below.emplace_back(path.begin() + 1, path.end());
  }
  return below;
}

}  // namespace

CommandArgs args_below(const ParsedJson& document, std::string_view key) {
  CommandArgs args;
  if (!document.value.is_object()) return args;
  auto it = document.value.find(std::string(key));
  // A missing key, a null and a document that is not an object all end in the same default
  // CommandArgs.
  if (it == document.value.end() || it->is_null()) return args;
  args.value = *it;
  args.duplicates = duplicates_below(document, key);
  return args;
}

CommandArgs take_args_below(ParsedJson& document, std::string_view key) {
  CommandArgs args;
  if (!document.value.is_object()) return args;
  auto it = document.value.find(std::string(key));
  if (it == document.value.end() || it->is_null()) return args;
  // Moving spares a copy of a large value. The null left in its place means that taking the same
  // key again returns the default CommandArgs.
  args.value = std::move(*it);
  *it = nullptr;
  args.duplicates = duplicates_below(document, key);
  return args;
}

}  // namespace quorvel::app

namespace quorvel::app::commands {

namespace {

// Argument errors describe the value itself ("integer `5`").
constexpr JsonTypeWords kWords = JsonTypeWords::Described;

// Drops the path of a read error and keeps the description; the readers here are given an empty
// path, and ArgReader::error adds the argument's name.
template <class T>
std::expected<T, std::string> description_only(JsonRead<T> read) {
  if (!read) return std::unexpected(std::move(read.error().description));
  return std::move(*read);
}

}  // namespace

std::string describe_json(const Json& value) { return json_type_words(value, kWords); }

std::string invalid_type(const Json& value, std::string_view expected) {
  return json_invalid_type(value, expected, kWords);
}

std::expected<std::string, std::string> json_to_string(const Json& value) {
  return description_only(read_json_string(value, {}, kWords));
}

std::expected<bool, std::string> json_to_bool(const Json& value) {
  return description_only(read_json_bool(value, {}, kWords));
}

std::expected<std::uint64_t, std::string> json_to_u64(const Json& value) {
  return description_only(read_json_u64(value, {}, kWords));
}

std::expected<std::uint16_t, std::string> json_to_u16(const Json& value) {
  // The reader gets 65535 as its maximum, so 65536 is refused there and the cast below cannot cut
  // off bits.
  auto n = read_json_u64(value, {}, kWords, {.max = std::numeric_limits<std::uint16_t>::max(), .name = "u16"});
  if (!n) return std::unexpected(std::move(n.error().description));
  return static_cast<std::uint16_t>(*n);
}

std::expected<std::vector<std::string>, std::string> json_to_string_list(const Json& value) {
  return description_only(read_json_string_list(value, {}, kWords));
}

std::optional<std::array<std::uint8_t, 16>> parse_uuid(std::string_view text) {
  constexpr std::string_view kUrn = "urn:uuid:";
  if (text.size() > kUrn.size() && text.substr(0, kUrn.size()) == kUrn) text.remove_prefix(kUrn.size());
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  std::string hex;
  if (text.size() == 36) {
    for (std::size_t i = 0; i < 36; ++i) {
      bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
      // One comparison catches both a dash in the wrong place and a missing dash. After the loop,
      // hex holds 36 - 4 = 32 characters, as many as the decoding below indexes.
      if (dash_place != (text[i] == '-')) return std::nullopt;
      if (!dash_place) hex.push_back(text[i]);
    }
  } else if (text.size() == 32) {
    hex = std::string(text);
  } else {
    return std::nullopt;
  }
  std::array<std::uint8_t, 16> bytes{};
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < 16; ++i) {
    int hi = nibble(hex[2 * i]);
    int lo = nibble(hex[2 * i + 1]);
    // Characters that are not hex digits are caught here for the hyphenated and the simple form
    // alike.
    if (hi < 0 || lo < 0) return std::nullopt;
    // The first digit is the high half: "a7" gives 10 * 16 + 7 = 167.
    bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return bytes;
}

// values_[i] belongs to specs_[i], so whoever builds the object must keep both in the same order.
// An undeclared key throws instead of returning nullptr, which already means an optional field
// that is absent or null.
const Json* RecordFields::operator[](std::string_view key) const {
  for (std::size_t i = 0; i < specs_.size(); ++i) {
    if (specs_[i].key == key) return values_[i];
  }
  throw std::logic_error("a command reads the field " + std::string(key) + " of its argument " + std::string(arg_) +
                         ", which the record does not declare");
}

std::string ArgReader::error(const JsonReadError& read) const {
  const auto& at = read.path.segments();
  // An error at the path req.kind is reported for the argument `req`; the rest of the path does
  // not appear in the text.
  return error(at.empty() ? std::string_view() : std::string_view(at.front().key), read.description);
}

std::string ArgReader::error(std::string_view key, std::string_view description) const {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " +
         std::string(description);
}

// The readers call this before they look up the value, so a mismatch with the table shows on every
// such call, whether or not the argument was sent.
const ArgumentRow& ArgReader::declared(std::string_view key, bool required) const {
  for (const ArgumentRow& arg : row_.args) {
    if (arg.key != key) continue;
    if (arg.required != required) {
      throw std::logic_error("command " + std::string(command_) + " reads its argument " + std::string(key) +
                             (required ? " as required" : " as optional") + ", unlike its table row");
    }
    return arg;
  }
  throw std::logic_error("command " + std::string(command_) + " reads the argument " + std::string(key) +
                         ", which its table row does not declare");
}

const Json* ArgReader::optional(std::string_view key) const {
  (void)declared(key, false);
  if (!args_.value.is_object()) return nullptr;
  auto it = args_.value.find(std::string(key));
  if (it == args_.value.end() || it->is_null()) return nullptr;
  return &*it;
}

std::expected<const Json*, std::string> ArgReader::required(std::string_view key) const {
  (void)declared(key, true);
  if (args_.value.is_object()) {
    auto it = args_.value.find(std::string(key));
    // Unlike in optional(), a null counts as present here, and dealing with it is left to the
    // conversion that follows.
    if (it != args_.value.end()) return &*it;
  }
  return std::unexpected(error(key, "command " + std::string(command_) + " missing required key " + std::string(key)));
}

std::vector<KeyPath> ArgReader::duplicates_under(std::string_view key) const {
  std::vector<KeyPath> out;
  for (const KeyPath& path : args_.duplicates) {
    // Unlike duplicates_below, this keeps a repeat of the argument itself, as an empty path:
    // {"req"} gives {} and {"req", "text"} gives {"text"}. Callers must check for empty before
    // using front().
    if (!path.empty() && path.front() == key) out.emplace_back(path.begin() + 1, path.end());
  }
  return out;
}

std::expected<std::string, std::string> ArgReader::string(std::string_view key) const {
  auto value = required(key);
  // This error already names the argument and the command, so it passes through unchanged; the
  // conversion's error below is a bare description and has to be wrapped.
  if (!value) return std::unexpected(value.error());
  auto s = json_to_string(**value);
  if (!s) return std::unexpected(error(key, s.error()));
  return s;
}

std::expected<std::optional<std::string>, std::string> ArgReader::optional_string(std::string_view key) const {
  const Json* value = optional(key);
  // An absent or null argument is a success holding an empty optional, which callers must tell
  // apart from the error case.
  if (value == nullptr) return std::optional<std::string>();
  auto s = json_to_string(*value);
  if (!s) return std::unexpected(error(key, s.error()));
  return std::optional<std::string>(std::move(*s));
}

std::expected<std::optional<bool>, std::string> ArgReader::optional_bool(std::string_view key) const {
  const Json* value = optional(key);
  if (value == nullptr) return std::optional<bool>();
  auto b = json_to_bool(*value);
  if (!b) return std::unexpected(error(key, b.error()));
  return std::optional<bool>(*b);
}

std::expected<std::optional<std::uint16_t>, std::string> ArgReader::optional_u16(std::string_view key) const {
  const Json* value = optional(key);
  if (value == nullptr) return std::optional<std::uint16_t>();
  auto n = json_to_u16(*value);
  if (!n) return std::unexpected(error(key, n.error()));
  return std::optional<std::uint16_t>(*n);
}

std::expected<std::array<std::uint8_t, 16>, std::string> ArgReader::uuid(std::string_view key) const {
  auto text = string(key);
  if (!text) return std::unexpected(text.error());
  auto bytes = parse_uuid(*text);
  if (!bytes) return std::unexpected(error(key, "UUID parsing failed: not a UUID"));
  return *bytes;
}

// Accepts a record either as an array in declared order or as an object with named members. Both
// forms fill `out` with one entry per declared field, in the table's order, as RecordFields
// requires.
std::expected<RecordFields, std::string> ArgReader::record(std::string_view key, const Json* value) const {
  const ArgumentRow* arg = nullptr;
  for (const ArgumentRow& a : row_.args) {
    if (a.key == key) arg = &a;
  }
  if (arg == nullptr || arg->record.empty()) {
    throw std::logic_error("command " + std::string(command_) + " reads " + std::string(key) +
                           " as a record, which its table row does not declare");
  }
  const std::string_view record_name = arg->record;
  const std::span<const FieldSpec> fields = arg->fields;
  std::vector<const Json*> out(fields.size(), nullptr);
  const std::string expected_record = "struct " + std::string(record_name);
  // An absent value is described as a null, so both cases give the same invalid-type text.
  if (value == nullptr) return std::unexpected(error(key, invalid_type(Json(nullptr), expected_record)));
  if (value->is_array()) {
    // The array form cannot leave out optional fields: a record of three fields needs three
    // elements, with null for an unused optional one.
    if (value->size() != fields.size()) {
      return std::unexpected(error(key, "invalid length " + std::to_string(value->size()) + ", expected " +
                                            expected_record + " with " + std::to_string(fields.size()) +
                                            " elements"));
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Json& item = (*value)[i];
      if (!item.is_null() || fields[i].required) out[i] = &item;
    }
    return RecordFields(key, fields, std::move(out));
  }
  if (!value->is_object()) return std::unexpected(error(key, invalid_type(*value, expected_record)));

  auto field_of = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // Without the empty check, a member whose key is "" would match the first field that has no
      // alias.
      if (fields[i].key == name || (!fields[i].alias.empty() && fields[i].alias == name)) return i;
    }
    return std::nullopt;
  };
  for (const KeyPath& path : duplicates_under(key)) {
    if (path.empty()) continue;
    if (auto i = field_of(path.front())) {
      // A repeat deeper inside a declared field is refused as well. The path {"text"} reports the
      // field's declared key, even if the alias was used, while {"span", "kind"} reports the last
      // component, `kind`.
      return std::unexpected(error(key, "duplicate field `" + std::string(path.size() == 1 ? fields[*i].key : path.back()) + "`"));
    }
  }
  std::vector<bool> seen(fields.size(), false);
  for (auto it = value->begin(); it != value->end(); ++it) {
    auto i = field_of(it.key());
    // Members that match no declared field are ignored.
    if (!i) continue;
    // Catches a field given once by its key and once by its alias. These are different JSON keys,
    // so they are not a repeated key in the recorded paths.
    if (seen[*i]) return std::unexpected(error(key, "duplicate field `" + std::string(fields[*i].key) + "`"));
    seen[*i] = true;
    // A null in a required field is kept as a pointer to that null and counts as given; in an
    // optional field it leaves nullptr, the same as an absent member.
    if (!it.value().is_null() || fields[*i].required) out[*i] = &it.value();
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) {
      return std::unexpected(error(key, "missing field `" + std::string(fields[i].key) + "`"));
    }
  }
  // The result keeps views of the key text and the table's fields besides the pointers into
  // `value`, so all three must outlive it.
  return RecordFields(key, fields, std::move(out));
}

}  // namespace quorvel::app::commands
