// Merging a pack, an optional preset and optional user rules into the one
// configuration the detection engine reads.
#include <quorvel/packs/packs.hpp>
#include <quorvel/text/regex.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/unicode.hpp>

namespace quorvel::packs {
namespace {

// Does not depend on the locale, and bytes outside A to Z pass through, so UTF-8 sequences stay
// intact.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal when only the case of ASCII letters differs; other bytes (accented
// letters included) must match exactly.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  // Changing ASCII case never changes the length, so unequal sizes settle the answer; the check
  // also keeps b[i] in range below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Keeps the existing order and the spelling that came first. Terms just appended are compared too,
// so repeats within the additions drop out: "Riziv" plus "RIZIV", "KBO", "kbo" gives "Riziv",
// "KBO".
void append_new_terms(std::vector<std::string>& terms, const std::vector<std::string>& additions) {
  for (const std::string& term : additions) {
    bool present = false;
    for (const std::string& existing : terms) {
      if (equals_ascii_case_insensitive(existing, term)) {
        present = true;
        break;
      }
    }
    if (!present) terms.push_back(term);
  }
}

// is_protected_term passes both the span and each term through here; folding only one side would
// make equal words differ.
std::string fold_trimmed(std::string_view text) { return fold_ascii(text::trim_white_space(text)); }

}  // namespace

// resolve_merged adds these to each configuration it returns, so a key put in this list is
// switched on for every pack and preset.
const std::vector<std::string_view>& universal_validator_keys() {
  static const std::vector<std::string_view> keys = {
      "email",     "phone",     "iban",           "credit_card",     "be_niss",     "us_ssn",   "ca_sin",
      "uk_nino",   "be_address", "fr_nir",        "nl_bsn",          "de_steuer_id", "es_dni_nie", "it_cf",
      "pl_pesel",  "pt_nif",    "cz_rc",          "se_pnr",          "ro_cnp",      "us_aba_routing",
      "us_bank_account", "ca_eft_bank", "us_itin", "us_mbi",         "ca_health_id", "na_gov_id",
  };
  return keys;
}

// Compiles each pattern only to test it and discards the result. Disabled rules are tested as
// well, and the first pattern that fails is the one reported.
std::expected<void, PackError> UserCustomRules::validate() const {
  for (const CustomRegexRule& rule : custom_regex) {
    auto compiled = text::Regex::compile_user(rule.pattern);
    if (!compiled) return std::unexpected(PackError::invalid_regex(rule.pattern, compiled.error().message()));
  }
  return {};
}

// Applies the layers in order: pack, preset, universal validators, user rules. Everything is
// collected in a local copy, so an error returns no half-merged configuration and the registry's
// pack stays unchanged.
std::expected<MergedPackConfig, PackError> PackRegistry::resolve_merged(
    std::string_view pack_id, std::optional<std::string_view> preset_id,
    const std::optional<UserCustomRules>& user_rules) const {
  const DomainPack* pack = get(pack_id);
  if (pack == nullptr) return std::unexpected(PackError::unknown_pack(std::string(pack_id)));

  MergedPackConfig merged;
  merged.pack_id = std::string(pack_id);
  merged.enabled_validators.insert(pack->enabled_validators.begin(), pack->enabled_validators.end());
  merged.ner_labels = pack->ner_labels;
  merged.protect_terms = pack->protect_terms;
  merged.placeholder_prefix_map = pack->placeholder_prefix_map;

  if (preset_id) {
    auto it = pack->presets.find(*preset_id);
    if (it == pack->presets.end()) {
      return std::unexpected(PackError::unknown_preset(std::string(pack_id), std::string(*preset_id)));
    }
    const PackPreset& preset = it->second;
    // A preset's list replaces the pack's instead of adding to it: pack {a, b} with preset {b, c}
    // leaves {b, c}. An empty list keeps the pack's validators.
    if (!preset.enabled_validators.empty()) {
      merged.enabled_validators.clear();
      merged.enabled_validators.insert(preset.enabled_validators.begin(), preset.enabled_validators.end());
    }
    // Overrides label by label; a plain insert would keep the pack's threshold. Labels that the
    // preset does not name keep their value.
    for (const auto& [label, threshold] : preset.ner_labels) merged.ner_labels.insert_or_assign(label, threshold);
    append_new_terms(merged.protect_terms, preset.protect_terms);
    for (const auto& [kind, prefix] : preset.placeholder_prefix_map) {
      merged.placeholder_prefix_map.insert_or_assign(kind, prefix);
    }
    merged.preset_id = std::string(*preset_id);
  }

  // After the preset, so that a preset replacing the pack's keys cannot
  // switch these off.
  for (std::string_view key : universal_validator_keys()) merged.enabled_validators.emplace(key);

  if (user_rules) {
    // Runs before any rule is copied, so one bad pattern rejects the whole merge, even if its rule
    // is disabled.
    if (auto valid = user_rules->validate(); !valid) return std::unexpected(valid.error());
    for (const CustomRegexRule& rule : user_rules->custom_regex) {
      if (rule.enabled) merged.custom_regex.push_back(rule);
    }
    append_new_terms(merged.protect_terms, user_rules->allow_terms);
    merged.custom_terms = user_rules->custom_terms;
  }
  return merged;
}

bool MergedPackConfig::has_validator(std::string_view key) const {
  return enabled_validators.find(key) != enabled_validators.end();
}

// True when a term equals the whole span or one of its words, after trimming and folding. The term
// "riziv" protects the span "nr RIZIV", but "biologie clinique" does not protect "la biologie
// clinique", since a term of several words is compared only with the whole span.
bool MergedPackConfig::is_protected_term(std::string_view span_text) const {
  const std::string span = fold_trimmed(span_text);
  if (span.empty()) return false;
  // The words are views into span, so that string must stay alive and unchanged until the loop
  // ends.
  const std::vector<std::string_view> words = text::split_white_space(span);
  for (const std::string& raw_term : protect_terms) {
    const std::string term = fold_trimmed(raw_term);
    if (term.empty()) continue;
    if (term == span) return true;
    for (std::string_view word : words) {
      if (word == term) return true;
    }
  }
  return false;
}

// The default applies only when the kind has no entry; an entry with an empty prefix is returned
// as it is.
std::string MergedPackConfig::placeholder_prefix(std::string_view kind_name, std::string_view default_prefix) const {
  auto it = placeholder_prefix_map.find(kind_name);
  return it == placeholder_prefix_map.end() ? std::string(default_prefix) : it->second;
}

}  // namespace quorvel::packs
