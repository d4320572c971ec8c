#include "quorvel/base/json.hpp"

#include <charconv>
#include <cmath>
#include <set>
#include <vector>

namespace quorvel {

Json confidence_json(float value) {
  if (!std::isfinite(value)) return Json(nullptr);
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  double shortest = 0.0;
  std::from_chars(buf, end, shortest);
  return Json(shortest);
}

std::expected<Json, std::string> parse_json_strict(std::string_view text) {
  // The callback sees every key in document order; one key set per open object.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  std::string duplicate_key;
  auto callback = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second) {
          duplicate = true;
        }
        break;
      default:
        break;
    }
    return true;
  };
  try {
    Json value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true);
    if (duplicate) return std::unexpected(std::string("duplicate key in JSON object"));
    return value;
  } catch (const Json::parse_error& e) {
    return std::unexpected("invalid JSON at byte " + std::to_string(e.byte));
  } catch (const Json::exception&) {
    // A number too large for a double ("1e400") is an out_of_range error.
    return std::unexpected(std::string("invalid JSON: number out of range"));
  }
}

std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quorvel
