// Runs the validator pass with chosen validator keys and shows what it found
// as (kind, covered text) pairs, so that test tables read like the documents.
#pragma once

#include "pass1/validators.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::core::pass1::testing {

struct Found {
  EntityKind kind;
  std::string text;
  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << entity_kind_name(f.kind) << " \"" << f.text << "\"";
  }
};

inline packs::MergedPackConfig config_with(std::initializer_list<std::string_view> keys) {
  packs::MergedPackConfig config;
  config.pack_id = "test";
  for (std::string_view k : keys) config.enabled_validators.emplace(k);
  return config;
}

inline CandidateList run_validators(std::string_view text, const packs::MergedPackConfig& config) {
  auto result = detect_pack_validators(text, config);
  EXPECT_TRUE(result.has_value()) << (result ? std::string() : result.error().message());
  return result ? *result : CandidateList{};
}

inline std::vector<Found> found_in(std::string_view text, const CandidateList& candidates) {
  std::vector<Found> out;
  for (const RawCandidate& c : candidates) {
    out.push_back({c.kind, std::string(text.substr(c.start, c.end - c.start))});
  }
  return out;
}

inline std::vector<Found> detections(std::string_view text, std::initializer_list<std::string_view> keys) {
  return found_in(text, run_validators(text, config_with(keys)));
}

// One row of a detection table: with `key` enabled alone, `text` yields
// exactly `expected`, in order.
struct DetectionCase {
  std::string_view key;
  std::string text;
  std::vector<Found> expected;
};

inline void expect_detections(const std::vector<DetectionCase>& cases) {
  for (const DetectionCase& c : cases) {
    EXPECT_EQ(detections(c.text, {c.key}), c.expected) << "key " << c.key << ", text: " << c.text;
  }
}

}  // namespace quorvel::core::pass1::testing
