// Domain packs: named bundles of detection settings for one kind of
// document (general text, medical records, legal, finance, school).
//
// A pack says which validator keys (rule detectors) run, which neural labels
// count and from which score, which terms are never redacted and which
// placeholder prefix each entity kind gets. Packs are TOML manifests; the
// five built-in ones are compiled into the program.
//
// Usage:
//   const PackRegistry registry = PackRegistry::builtin();   // once per process
//   for (const PackSummary& s : registry.list_summaries()) show(s);
//   std::expected<MergedPackConfig, PackError> cfg = registry.resolve_merged("medical", "be-gp");
//   if (!cfg) return std::unexpected(cfg.error());          // cfg.error().message() is the display text
//   if (cfg->has_validator("be_niss")) ...
//   std::string prefix = cfg->placeholder_prefix("PatientName", "PERSON");
//
// Everything downstream reads a MergedPackConfig, never a DomainPack. The
// registry and every configuration are immutable once built and may be read
// from any number of threads without locks.
//
// Every map and set here compares its keys byte by byte (std::string's
// ordering), and walks follow that order; lists keep the manifest's order.
#pragma once

#include <expected>
#include <quorvel/text/unicode.hpp>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::packs {

// The shared folding rule: NFD, marks dropped, full lower case.
using quorvel::text::fold_ascii;

using LabelThresholds = std::map<std::string, float, std::less<>>;
using PrefixMap = std::map<std::string, std::string, std::less<>>;

// ---------------------------------------------------------------------------
// Errors

enum class PackErrorKind { UnknownPack, UnknownPreset, ParseError, InvalidRegex, Io };

struct PackError {
  PackErrorKind kind = PackErrorKind::UnknownPack;
  std::string pack;     // UnknownPack: the requested id; UnknownPreset: the pack id
  std::string preset;   // UnknownPreset: the preset id
  std::string pattern;  // InvalidRegex: the user's pattern
  std::string detail;   // ParseError: the reader's text; InvalidRegex: the regex error; Io: the I/O error

  static PackError unknown_pack(std::string id);
  static PackError unknown_preset(std::string pack, std::string preset);
  static PackError parse_error(std::string detail);
  static PackError invalid_regex(std::string pattern, std::string error);
  static PackError io(std::string detail);

  // The display text shown to the user, e.g. "unknown domain pack: Medical".
  [[nodiscard]] std::string message() const;
  // Variant name with its value, e.g. `UnknownPreset { pack: "medical",
  // preset: "x" }`; only for the message of a programming error.
  [[nodiscard]] std::string debug_string() const;

  friend bool operator==(const PackError&, const PackError&) = default;
};

// ---------------------------------------------------------------------------
// Manifests

struct PackPreset {
  std::string name;
  std::string description;
  std::vector<std::string> regions;  // stored; nothing reads it
  std::vector<std::string> enabled_validators;
  LabelThresholds ner_labels;
  std::vector<std::string> protect_terms;
  PrefixMap placeholder_prefix_map;

  friend bool operator==(const PackPreset&, const PackPreset&) = default;
};

struct DomainPack {
  std::string id;
  std::string version;
  std::string name;
  std::string description;
  std::vector<std::string> regions;
  std::vector<std::string> enabled_validators;
  LabelThresholds ner_labels;  // neural label -> minimum score that counts
  std::vector<std::string> protect_terms;
  PrefixMap placeholder_prefix_map;  // EntityKind name (PatientName) -> prefix
  std::map<std::string, PackPreset, std::less<>> presets;

  friend bool operator==(const DomainPack&, const DomainPack&) = default;
};

// Reads one manifest. Unknown keys are ignored; a missing required key, a
// value of the wrong type or invalid TOML gives PackErrorKind::ParseError
// ("missing field `description` ...", "invalid type: integer, expected a
// string ...") with the position in the text.
std::expected<DomainPack, PackError> parse_pack_manifest(std::string_view toml_text);

// ---------------------------------------------------------------------------
// Summaries (what the pack list shows)

struct PackPresetSummary {
  std::string id;
  std::string name;
  std::string description;
  friend bool operator==(const PackPresetSummary&, const PackPresetSummary&) = default;
};

struct PackSummary {
  std::string id;
  std::string version;
  std::string name;
  std::string description;
  std::vector<std::string> regions;
  std::vector<PackPresetSummary> presets;  // ascending preset id
  friend bool operator==(const PackSummary&, const PackSummary&) = default;
};

PackSummary summarize_pack(const DomainPack& pack);

// ---------------------------------------------------------------------------
// User rules and the merged configuration

struct CustomRegexRule {
  std::string rule_id;    // carried through; not read by the engine
  std::string rule_name;  // carried through; not read by the engine
  std::string pattern;
  std::string replacement_label;
  bool enabled = true;
  friend bool operator==(const CustomRegexRule&, const CustomRegexRule&) = default;
};

struct UserCustomRules {
  std::vector<CustomRegexRule> custom_regex;
  std::vector<std::string> allow_terms;   // protected in addition to the pack's
  std::vector<std::string> custom_terms;  // literal terms to redact

  // Compiles every pattern (enabled or not) with the user dialect and
  // discards it; the first that fails, in list order, gives InvalidRegex.
  [[nodiscard]] std::expected<void, PackError> validate() const;
};

// The validator keys every merged configuration enables, whatever the pack
// and preset say (26, in their documented order).
const std::vector<std::string_view>& universal_validator_keys();

struct MergedPackConfig {
  std::string pack_id;
  std::vector<std::string> protect_terms;
  std::vector<CustomRegexRule> custom_regex;  // enabled user rules, in order
  std::vector<std::string> custom_terms;
  std::optional<std::string> preset_id;
  std::set<std::string, std::less<>> enabled_validators;
  LabelThresholds ner_labels;
  PrefixMap placeholder_prefix_map;

  // Exactly this key (case-sensitive).
  [[nodiscard]] bool has_validator(std::string_view key) const;
  // Whether the span (trimmed, folded) equals a protect term (trimmed,
  // folded) or has one as a white-space-separated word.
  [[nodiscard]] bool is_protected_term(std::string_view span_text) const;
  // The prefix for an EntityKind name ("PatientName"), or `default_prefix`
  // when the pack has no entry for it.
  [[nodiscard]] std::string placeholder_prefix(std::string_view kind_name,
                                               std::string_view default_prefix) const;

  friend bool operator==(const MergedPackConfig&, const MergedPackConfig&) = default;
};

// ---------------------------------------------------------------------------
// The registry

class PackRegistry {
 public:
  using PackMap = std::map<std::string, DomainPack, std::less<>>;

  // Parses the five built-in manifests (general, medical, legal, finance,
  // school) on every call. A broken built-in manifest is a programming
  // error: panics with "built-in pack TOML must be valid: ...".
  static PackRegistry builtin();
  // A registry of the given packs, inserted in order under their ids (a
  // later pack with the same id replaces the earlier one).
  static PackRegistry from_packs(std::vector<DomainPack> packs);

  // The pack with exactly this id, or nullptr.
  [[nodiscard]] const DomainPack* get(std::string_view id) const;
  // general, medical, legal, finance, school (those present), then every
  // other pack in ascending id order.
  [[nodiscard]] std::vector<PackSummary> list_summaries() const;
  [[nodiscard]] const PackMap& packs() const noexcept { return packs_; }
  // The preset a pack runs with when none is chosen: "be-gp" for "medical"
  // when that pack has it, otherwise the pack's smallest preset id (byte
  // order); none for a pack without presets or an unknown id.
  [[nodiscard]] std::optional<std::string> default_preset(std::string_view pack_id) const;

  // Pack + optional preset + optional user rules -> one configuration.
  // Fails with UnknownPack, UnknownPreset or InvalidRegex.
  [[nodiscard]] std::expected<MergedPackConfig, PackError> resolve_merged(
      std::string_view pack_id, std::optional<std::string_view> preset_id = std::nullopt,
      const std::optional<UserCustomRules>& user_rules = std::nullopt) const;

 private:
  PackMap packs_;
};

}  // namespace quorvel::packs
