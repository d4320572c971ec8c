// Reading a command's arguments, with the argument-error texts the page
// sees: "invalid args `{key}` for command `{command}`: {description}".
// Descriptions follow the JSON reader's wording ("missing field `text`",
// "invalid type: integer `5`, expected a string"); they never quote a text
// the user gave, since that may be sensitive.
#pragma once

#include <quorvel/app/command_args.hpp>
#include <quorvel/app/command_table.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quorvel::app::commands {

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string",
// "sequence", "map".
std::string describe_json(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);

// Value conversions; the error is the description.
std::expected<std::string, std::string> json_to_string(const Json& value);
std::expected<bool, std::string> json_to_bool(const Json& value);
std::expected<std::uint64_t, std::string> json_to_u64(const Json& value);
std::expected<std::uint16_t, std::string> json_to_u16(const Json& value);
std::expected<std::vector<std::string>, std::string> json_to_string_list(const Json& value);

// The 16 bytes of a UUID text (hyphenated, simple, braced or urn:uuid: form,
// either letter case).
std::optional<std::array<std::uint8_t, 16>> parse_uuid(std::string_view text);

// A request record's fields, read by key. A field is nullptr when it is
// optional and absent or null; a required field never is (it may point at
// a null). The typed readers' errors carry the field's path ("req.kind"),
// which ArgReader::error turns into the argument error.
//
//   auto fields = args.record("req", *req);
//   auto start = fields->as("startUtf16", json_to_u64);
//   if (!start) return std::unexpected(args.error(start.error()));
class RecordFields {
 public:
  RecordFields(std::string_view arg, std::span<const FieldSpec> specs, std::vector<const Json*> values)
      : arg_(arg), specs_(specs), values_(std::move(values)) {}

  // `key` is one of the record's field keys; any other is a programming error.
  [[nodiscard]] const Json* operator[](std::string_view key) const;
  [[nodiscard]] JsonPath path(std::string_view key) const { return JsonPath().key(arg_).key(key); }

  // A required field read by `read` (a value conversion above).
  template <class Read>
  [[nodiscard]] auto as(std::string_view key, Read read) const
      -> JsonRead<typename std::invoke_result_t<Read, const Json&>::value_type> {
    auto got = read(*(*this)[key]);
    if (!got) return std::unexpected(JsonReadError{path(key), std::move(got.error())});
    return std::move(*got);
  }
  // An optional field: empty when absent or null.
  template <class Read>
  [[nodiscard]] auto optional_as(std::string_view key, Read read) const
      -> JsonRead<std::optional<typename std::invoke_result_t<Read, const Json&>::value_type>> {
    using T = typename std::invoke_result_t<Read, const Json&>::value_type;
    const Json* value = (*this)[key];
    if (value == nullptr) return std::optional<T>();
    auto got = read(*value);
    if (!got) return std::unexpected(JsonReadError{path(key), std::move(got.error())});
    return std::optional<T>(std::move(*got));
  }

 private:
  std::string_view arg_;
  std::span<const FieldSpec> specs_;
  std::vector<const Json*> values_;
};

// Reads the arguments of one call. Every key asked for must be declared in
// the command's row of the command table, as required or optional as it is
// read there; asking for another is a fault of the command's code and
// throws std::logic_error, which the dispatcher turns into the call's
// task-failure text (the command tests run every command's readers).
class ArgReader {
 public:
  ArgReader(const CommandRow& row, const CommandArgs& args) : row_(row), command_(row.name), args_(args) {}

  [[nodiscard]] std::string error(std::string_view key, std::string_view description) const;
  // The error of a field read from a record: names the argument its path starts at.
  [[nodiscard]] std::string error(const JsonReadError& read) const;

  // The value of `key`; nullptr when absent or null.
  [[nodiscard]] const Json* optional(std::string_view key) const;
  // Absent (not null) is "command {} missing required key {}".
  [[nodiscard]] std::expected<const Json*, std::string> required(std::string_view key) const;

  [[nodiscard]] std::expected<std::string, std::string> string(std::string_view key) const;
  [[nodiscard]] std::expected<std::optional<std::string>, std::string> optional_string(std::string_view key) const;
  [[nodiscard]] std::expected<std::optional<bool>, std::string> optional_bool(std::string_view key) const;
  [[nodiscard]] std::expected<std::optional<std::uint16_t>, std::string> optional_u16(std::string_view key) const;
  [[nodiscard]] std::expected<std::array<std::uint8_t, 16>, std::string> uuid(std::string_view key) const;

  // The request record that the table declares for `key` (see
  // RecordFields), or the wrapped argument error. `value` is the argument's
  // value; nullptr (absent or null) is an invalid-type error.
  [[nodiscard]] std::expected<RecordFields, std::string> record(std::string_view key, const Json* value) const;

  [[nodiscard]] std::string_view command() const noexcept { return command_; }

 private:
  // Keys given twice directly inside the argument `key`'s object, or deeper.
  [[nodiscard]] std::vector<KeyPath> duplicates_under(std::string_view key) const;
  // The table's row for `key`, read as `required` or not; throws
  // std::logic_error when the row does not declare it so.
  const ArgumentRow& declared(std::string_view key, bool required) const;

  const CommandRow& row_;
  std::string_view command_;
  const CommandArgs& args_;
};

}  // namespace quorvel::app::commands
