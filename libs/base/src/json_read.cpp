// The strict reader: nlohmann's callback parser with one frame per open
// container, which knows the container's path and its keys so far.
#include "quorvel/base/json.hpp"
#include "quorvel/base/wiped_buffer.hpp"

#include <limits>
#include <set>

namespace quorvel {

// Extends a copy and leaves this path as it was, so one parent path can serve for many members.
JsonPath JsonPath::key(std::string_view name) const {
  JsonPath out = *this;
  out.segments_.push_back(Segment{std::string(name), std::nullopt});
  return out;
}

JsonPath JsonPath::index(std::size_t i) const {
  JsonPath out = *this;
  out.segments_.push_back(Segment{{}, i});
  return out;
}

// With an empty root, key("spans"), index(2), key("start") gives "spans[2].start". The dot is left
// out while the text is still empty, so a path never opens with one.
std::string JsonPath::str() const {
  std::string out = root_;
  for (const Segment& s : segments_) {
    if (s.index) {
      out += '[';
      out += std::to_string(*s.index);
      out += ']';
    } else {
      if (!out.empty()) out += '.';
      out += s.key;
    }
  }
  return out;
}

// Only a Malformed error names its byte here; path and malformed_at stay out of the text, and
// callers that want them read the fields.
std::string JsonParseError::message() const {
  switch (kind) {
    case Kind::Malformed:
      return "invalid JSON at byte " + std::to_string(byte);
    case Kind::NumberOutOfRange:
      return "invalid JSON: number out of range";
    case Kind::TooDeep:
      return "JSON nested too deeply";
    case Kind::DuplicateKey:
      return "duplicate key in JSON object";
  }
  return "invalid JSON";
}

namespace {

struct Frame {
  bool object = false;
  // Stays in force when the options carry no duplicates callback.
  DuplicateKeys policy = DuplicateKeys::Refuse;
  std::size_t elements = 0;    // an array: elements so far
  std::set<std::string> keys;  // an object: keys so far
  std::string current;         // an object: the key being read
};

// Follows one parse: frames_ mirrors the containers open at the moment, and on_event moves it
// along with the library's events. The first fault is kept and later events cannot replace it.
class DocumentReader {
 public:
  explicit DocumentReader(const JsonReadOptions& options) : options_(options) {}

  // The callback for nlohmann's parser. Once a fault is found nothing more
  // is kept (returning false discards); the frames may then fall out of
  // step, since the library skips the end events of discarded containers,
  // but the outcome is decided.
  bool on_event(int depth, Json::parse_event_t event, Json& parsed) {
    // Returning false discards a value but does not stop the library, which reads on to the end.
    // That is how a syntax error further along can still be noticed after a fault.
    if (fault_) return false;
    // The library passes the number of containers already open. With max_depth 2, the 1 in [[1]]
    // arrives at depth 2 and passes, while the 1 in [[[1]]] arrives at depth 3 and is refused. A
    // limit of 0 or less turns the check off.
    if (options_.max_depth > 0 && depth > options_.max_depth) {
      fault_ = JsonParseError{JsonParseError::Kind::TooDeep, 0, {}, std::nullopt};
      return false;
    }
    switch (event) {
      case Json::parse_event_t::object_start:
        open(true);
        break;
      case Json::parse_event_t::array_start:
        open(false);
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!frames_.empty()) frames_.pop_back();
        break;
      case Json::parse_event_t::key:
        return on_key(parsed.get<std::string>());
      case Json::parse_event_t::value:
        // Only scalars arrive as value events; a nested container is counted by open() instead, so
        // each array element counts once.
        count_element();
        break;
    }
    return true;
  }

  std::optional<JsonParseError>& fault() { return fault_; }
  std::vector<JsonPath>& duplicates() { return duplicates_; }

 private:
  // The path of the innermost open container down to its current member.
  JsonPath path_of_frames(std::size_t count) const {
    // In {"a":[{"b":1},{"b":1,"b":2}]} the second object's repeated key has three frames: current
    // "a", elements 2, current "b". They give a[1].b, the index being one less than the count
    // because an element is counted as it starts.
    JsonPath path;
    for (std::size_t i = 0; i < count; ++i) {
      const Frame& f = frames_[i];
      path = f.object ? path.key(f.current) : path.index(f.elements == 0 ? 0 : f.elements - 1);
    }
    return path;
  }

  void count_element() {
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().elements;
  }

  void open(bool object) {
    // The parent must count this container before its path is built, or the index would be that of
    // the previous element. The policy is asked for before the push, so the path ends at the new
    // container and not inside it.
    count_element();
    Frame frame;
    frame.object = object;
    if (object && options_.duplicates) frame.policy = options_.duplicates(path_of_frames(frames_.size()));
    frames_.push_back(std::move(frame));
  }

  bool on_key(std::string key) {
    if (frames_.empty()) return true;
    Frame& f = frames_.back();
    // Set before the duplicate test, because path_of_frames takes the last name of a reported path
    // from it.
    f.current = std::move(key);
    // Under Allow the test stops at the first half, so keys is never filled for that object.
    if (f.policy == DuplicateKeys::Allow || f.keys.insert(f.current).second) return true;
    if (f.policy == DuplicateKeys::Record) {
      // One entry for each repeat: a key written three times is recorded twice. Parsing goes on,
      // and the later value replaces the earlier one.
      duplicates_.push_back(path_of_frames(frames_.size()));
      return true;
    }
    fault_ = JsonParseError{JsonParseError::Kind::DuplicateKey, 0, path_of_frames(frames_.size()), std::nullopt};
    return false;
  }

  // Held by reference, so the options must outlive the reader.
  const JsonReadOptions& options_;
  std::vector<Frame> frames_;
  std::optional<JsonParseError> fault_;
  std::vector<JsonPath> duplicates_;
};

// The mended copy holds the caller's text: zeroed when the parse is done.
struct MendedCopy {
  std::optional<std::string> text;
  explicit MendedCopy(std::optional<std::string> mended) : text(std::move(mended)) {}
  // Not copyable, since a second copy of the text would need zeroing of its own.
  MendedCopy(const MendedCopy&) = delete;
  MendedCopy& operator=(const MendedCopy&) = delete;
  ~MendedCopy() {
    if (text) secure_zero(text->data(), text->size());
  }
};

}  // namespace

std::expected<JsonDocument, JsonParseError> parse_json_document(std::string_view text, const JsonReadOptions& options) {
  MendedCopy mended(options.mend_lone_surrogates ? mend_lone_surrogates(text) : std::nullopt);
  // Mending keeps the length, so byte positions in errors also hold for the caller's text. The
  // view now points into mended, which lives until the function returns.
  if (mended.text) text = *mended.text;
  DocumentReader reader(options);
  auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
    return reader.on_event(depth, event, parsed);
  };
  try {
    // The depth is checked before a container is built, so a hostile
    // nesting never reaches the recursive parts of the library.
    Json value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true);
    // A refused event raises no exception, so a parse that returns normally may still have failed.
    if (reader.fault()) return std::unexpected(std::move(*reader.fault()));
    return JsonDocument{std::move(value), std::move(reader.duplicates())};
  } catch (const Json::parse_error& e) {
    if (reader.fault()) {
      // The earlier fault keeps its kind and path; the position of the syntax error is added
      // beside it.
      reader.fault()->malformed_at = e.byte;
      return std::unexpected(std::move(*reader.fault()));
    }
    return std::unexpected(JsonParseError{JsonParseError::Kind::Malformed, e.byte, {}, std::nullopt});
  } catch (const Json::exception&) {
    // A number too large for a double ("1e400") is an out_of_range error.
    return std::unexpected(JsonParseError{JsonParseError::Kind::NumberOutOfRange, 0, {}, std::nullopt});
  }
}

// ---- Typed readers -------------------------------------------------------

std::string json_type_words(const Json& value, JsonTypeWords words) {
  // The library's names call every number "number". The descriptions below quote booleans and
  // numbers, but name strings, arrays and objects by type alone, so their contents stay out of
  // error texts.
  if (words == JsonTypeWords::Library) return value.type_name();
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// For the value 3 where text is wanted, the descriptive wording gives "invalid type: integer `3`,
// expected a string".
std::string json_invalid_type(const Json& value, std::string_view expected, JsonTypeWords words) {
  std::string out = "invalid type: ";
  out += json_type_words(value, words);
  out += ", expected ";
  out += expected;
  return out;
}

namespace {

std::unexpected<JsonReadError> read_error(const JsonPath& path, std::string description) {
  return std::unexpected(JsonReadError{path, std::move(description)});
}

}  // namespace

JsonRead<std::string> read_json_string(const Json& value, const JsonPath& path, JsonTypeWords words) {
  if (!value.is_string()) return read_error(path, json_invalid_type(value, "a string", words));
  return value.get<std::string>();
}

JsonRead<bool> read_json_bool(const Json& value, const JsonPath& path, JsonTypeWords words) {
  if (!value.is_boolean()) return read_error(path, json_invalid_type(value, "a boolean", words));
  return value.get<bool>();
}

JsonRead<std::uint64_t> read_json_u64(const Json& value, const JsonPath& path, JsonTypeWords words,
                                      U64Options options) {
  auto out_of_range = [&] {
    // Always uses the descriptive wording, whatever words says, so that the refused number shows:
    // with a max of 255, 300 reads "invalid value: integer `300`".
    return read_error(path, "invalid value: " + json_type_words(value, JsonTypeWords::Described) + ", expected " +
                                std::string(options.name));
  };
  // Must come before the is_number_integer test, which is true for unsigned values too.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > options.max) return out_of_range();
    return n;
  }
  if (value.is_number_integer()) {
    // The parser stores "-0" as a signed integer, so it lands here and not above; it counts as 0
    // only when the option allows it.
    if (options.negative_zero && value.get<std::int64_t>() == 0) return std::uint64_t{0};
    return out_of_range();
  }
  // Also reached by fractions and by integers past 64 bits, such as 18446744073709551616, which
  // the parser keeps as floating point.
  return read_error(path, json_invalid_type(value, options.name, words));
}

JsonRead<std::vector<std::string>> read_json_string_list(const Json& value, const JsonPath& path, JsonTypeWords words,
                                                         std::optional<std::size_t> max_entries) {
  if (!value.is_array()) return read_error(path, json_invalid_type(value, "a sequence", words));
  // Checked before the reserve and before any entry is read, so an overlong list fails on its
  // length even if its entries are bad too.
  if (max_entries && value.size() > *max_entries) {
    return read_error(path, "invalid length " + std::to_string(value.size()) + ", expected at most " +
                                std::to_string(*max_entries) + " entries");
  }
  std::vector<std::string> out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // The first entry that is not a string ends the read, and its index is in the error's path; no
    // partial list is returned.
    auto text = read_json_string(value[i], path.index(i), words);
    if (!text) return std::unexpected(std::move(text.error()));
    out.push_back(std::move(*text));
  }
  return out;
}

}  // namespace quorvel
