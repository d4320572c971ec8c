// Reading a pack manifest (TOML) into a DomainPack.
//
// The reader is strict about what it needs and lenient about the rest: a
// required key that is missing or a value of the wrong type rejects the
// manifest with a message that names the key and its position; a key that
// is not part of the record is skipped with its value.
#include <quorvel/packs/packs.hpp>

#include <toml++/toml.h>

#include <string>

namespace quorvel::packs {
namespace {

using ReadError = std::string;

// Line and column count from 1, so a 0 means that the node carries no position; it is shown as 1
// to keep the message readable.
std::string position_text(const toml::source_region& where) {
  const auto line = where.begin.line == 0 ? 1 : where.begin.line;
  const auto column = where.begin.column == 0 ? 1 : where.begin.column;
  return "at line " + std::to_string(line) + ", column " + std::to_string(column);
}

// There is no default case, which lets the compiler warn when a node type is not listed. The none
// type breaks out of the switch to the final return.
std::string_view type_name(toml::node_type type) {
  switch (type) {
    case toml::node_type::table: return "table";
    case toml::node_type::array: return "array";
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::date: return "date";
    case toml::node_type::time: return "time";
    case toml::node_type::date_time: return "date-time";
    case toml::node_type::none: break;
  }
  return "nothing";
}

// With an empty prefix the key stands alone, so root keys get no leading dot; "presets.x" and
// "name" give "presets.x.name". A key that itself contains a dot is not quoted, so the result is
// for reading, not for lookup.
std::string join_path(std::string_view prefix, std::string_view key) {
  if (prefix.empty()) return std::string(key);
  std::string out(prefix);
  out += '.';
  out += key;
  return out;
}

ReadError invalid_type(const toml::node& node, std::string_view expected, std::string_view path) {
  std::string out = "invalid type: ";
  out += type_name(node.type());
  out += ", expected ";
  out += expected;
  out += " for key `";
  out += path;
  out += "` ";
  out += position_text(node.source());
  return out;
}

// Reads the fields of one TOML table. `path` is the table's dotted key
// ("" for the root), used only in messages.
class TableReader {
 public:
  TableReader(const toml::table& table, std::string path) : table_(table), path_(std::move(path)) {}

  // Only absence counts as missing; a key that is present with an empty string is accepted.
  std::expected<std::string, ReadError> required_string(std::string_view key) const {
    const toml::node* node = table_.get(key);
    if (node == nullptr) return std::unexpected(missing(key));
    return as_string(*node, join_path(path_, key));
  }

  // An absent key reads as an empty string, so the caller cannot tell the two apart. A present key
  // of another type is still an error.
  std::expected<std::string, ReadError> optional_string(std::string_view key) const {
    const toml::node* node = table_.get(key);
    if (node == nullptr) return std::string{};
    return as_string(*node, join_path(path_, key));
  }

  // Order and duplicates are kept as written, and an absent key gives an empty list. One element
  // that is not a string rejects the whole list.
  std::expected<std::vector<std::string>, ReadError> string_list(std::string_view key) const {
    std::vector<std::string> out;
    const toml::node* node = table_.get(key);
    if (node == nullptr) return out;
    const std::string path = join_path(path_, key);
    const toml::array* array = node->as_array();
    if (array == nullptr) return std::unexpected(invalid_type(*node, "a sequence of strings", path));
    out.reserve(array->size());
    for (const toml::node& item : *array) {
      // The path names the list without an index; the position in the message, taken from the
      // item, shows which element is meant.
      auto text = as_string(item, path);
      if (!text) return std::unexpected(text.error());
      out.push_back(std::move(*text));
    }
    return out;
  }

  // Reads a table of label to score, empty when the key is absent. TOML does not allow a key twice
  // in one table, so emplace meets no duplicates.
  std::expected<LabelThresholds, ReadError> float_map(std::string_view key) const {
    LabelThresholds out;
    const toml::node* node = table_.get(key);
    if (node == nullptr) return out;
    const std::string path = join_path(path_, key);
    const toml::table* table = node->as_table();
    if (table == nullptr) return std::unexpected(invalid_type(*node, "a map", path));
    for (auto&& [label, value] : *table) {
      const std::string value_path = join_path(path, label.str());
      float score = 0.0F;
      // TOML types 1 as an integer and 1.0 as a float, so both are accepted here; without the
      // second branch a score written as 1 would be rejected.
      if (const auto* f = value.as_floating_point()) {
        score = static_cast<float>(f->get());
      } else if (const auto* i = value.as_integer()) {
        score = static_cast<float>(i->get());
      } else {
        return std::unexpected(invalid_type(value, "a number", value_path));
      }
      out.emplace(std::string(label.str()), score);
    }
    return out;
  }

  // Works like float_map, but each value must be a string, and an error names the entry by its
  // full path, such as `placeholder_prefix_map.x`.
  std::expected<PrefixMap, ReadError> string_map(std::string_view key) const {
    PrefixMap out;
    const toml::node* node = table_.get(key);
    if (node == nullptr) return out;
    const std::string path = join_path(path_, key);
    const toml::table* table = node->as_table();
    if (table == nullptr) return std::unexpected(invalid_type(*node, "a map", path));
    for (auto&& [kind, value] : *table) {
      auto prefix = as_string(value, join_path(path, kind.str()));
      if (!prefix) return std::unexpected(prefix.error());
      out.emplace(std::string(kind.str()), std::move(*prefix));
    }
    return out;
  }

  // Raw access for read_pack, because "presets" is a table of tables that none of the typed
  // readers covers. Returns nullptr when the key is absent.
  const toml::node* node(std::string_view key) const { return table_.get(key); }
  const std::string& path() const { return path_; }

 private:
  // An absent key has no position of its own, so the message gives the position of the table that
  // lacks it. For the root table the "in" part is left out.
  ReadError missing(std::string_view key) const {
    std::string out = "missing field `";
    out += key;
    out += '`';
    if (!path_.empty()) {
      out += " in `";
      out += path_;
      out += '`';
    }
    out += ' ';
    out += position_text(table_.source());
    return out;
  }

  // Converts nothing: version = 1 is an error, version = "1" is read. The returned string is a
  // copy, independent of the node.
  static std::expected<std::string, ReadError> as_string(const toml::node& node, std::string_view path) {
    if (const auto* s = node.as_string()) return std::string(s->get());
    return std::unexpected(invalid_type(node, "a string", path));
  }

  // Held by reference, so the table must outlive the reader. Both readers in this file live inside
  // one call whose caller owns the table.
  const toml::table& table_;
  std::string path_;
};

// Unwraps a read step inside a function returning std::expected<_, ReadError>.
#define QUORVEL_READ(target, expr)                         \
  do {                                                     \
    auto read_result_ = (expr);                            \
    if (!read_result_) return std::unexpected(read_result_.error()); \
    target = std::move(*read_result_);                     \
  } while (false)

// Only the name is required. The other fields stay empty when absent, and resolve_merged takes an
// empty field to mean that the pack's own values remain. Reading stops at the first error.
std::expected<PackPreset, ReadError> read_preset(const toml::table& table, std::string path) {
  const TableReader r(table, std::move(path));
  PackPreset preset;
  QUORVEL_READ(preset.name, r.required_string("name"));
  QUORVEL_READ(preset.description, r.optional_string("description"));
  QUORVEL_READ(preset.regions, r.string_list("regions"));
  QUORVEL_READ(preset.enabled_validators, r.string_list("enabled_validators"));
  QUORVEL_READ(preset.ner_labels, r.float_map("ner_labels"));
  QUORVEL_READ(preset.protect_terms, r.string_list("protect_terms"));
  QUORVEL_READ(preset.placeholder_prefix_map, r.string_map("placeholder_prefix_map"));
  return preset;
}

// Requires four strings, including the description that a preset may omit. The fields are read in
// this order and the first failure is returned, so a manifest with several errors reports one at a
// time.
std::expected<DomainPack, ReadError> read_pack(const toml::table& root) {
  const TableReader r(root, "");
  DomainPack pack;
  QUORVEL_READ(pack.id, r.required_string("id"));
  QUORVEL_READ(pack.version, r.required_string("version"));
  QUORVEL_READ(pack.name, r.required_string("name"));
  QUORVEL_READ(pack.description, r.required_string("description"));
  QUORVEL_READ(pack.regions, r.string_list("regions"));
  QUORVEL_READ(pack.enabled_validators, r.string_list("enabled_validators"));
  QUORVEL_READ(pack.ner_labels, r.float_map("ner_labels"));
  QUORVEL_READ(pack.protect_terms, r.string_list("protect_terms"));
  QUORVEL_READ(pack.placeholder_prefix_map, r.string_map("placeholder_prefix_map"));
  // Presets are optional; without the key the map stays empty and any preset id asked for later is
  // unknown.
  if (const toml::node* presets = r.node("presets")) {
    const toml::table* table = presets->as_table();
    if (table == nullptr) return std::unexpected(invalid_type(*presets, "a map", "presets"));
    for (auto&& [id, value] : *table) {
      const std::string path = join_path("presets", id.str());
      const toml::table* preset_table = value.as_table();
      if (preset_table == nullptr) return std::unexpected(invalid_type(value, "a preset table", path));
      PackPreset preset;
      // The full path was handed down, so an error from inside the preset already names it and is
      // passed on unchanged.
      QUORVEL_READ(preset, read_preset(*preset_table, path));
      pack.presets.emplace(std::string(id.str()), std::move(preset));
    }
  }
  return pack;
}

#undef QUORVEL_READ

}  // namespace

// Syntax errors from the TOML parser and field errors from read_pack both reach the caller as
// PackError::parse_error, with the position in the text. The fields are read only after the whole
// text has parsed.
std::expected<DomainPack, PackError> parse_pack_manifest(std::string_view toml_text) {
  toml::table root;
#if TOML_EXCEPTIONS
  // With exceptions enabled toml++ reports a syntax error by throwing; it is caught here so that
  // the caller gets it as a value.
  try {
    root = toml::parse(toml_text);
  } catch (const toml::parse_error& e) {
    return std::unexpected(PackError::parse_error(std::string(e.description()) + " " + position_text(e.source())));
  }
#else
  // Without exceptions toml::parse returns a result that holds either the table or the error, so
  // it must be tested before the table is taken.
  toml::parse_result parsed = toml::parse(toml_text);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    return std::unexpected(PackError::parse_error(std::string(e.description()) + " " + position_text(e.source())));
  }
  root = std::move(parsed).table();
#endif
  // The root has to stay alive during this call. Afterwards it can go, since the pack holds its
  // own copies of the strings.
  auto pack = read_pack(root);
  if (!pack) return std::unexpected(PackError::parse_error(std::move(pack.error())));
  // The local result carries a ReadError as its error type, so the pack is moved out and wrapped
  // in the PackError result.
  return std::move(*pack);
}

}  // namespace quorvel::packs
