// Tags: the text that stands for each finding in the clean text.
//
//   TagAllocator tags;                                  // one per scrub
//   std::string t = tags.tag_for(mention, candidate, &config);   // "[PERSON_1]"
//
// Mentions of one entity share a tag and distinct entities of a numbered
// kind get distinct numbers, in order of first appearance. Whether two
// mentions are one entity is decided by a key from the mention's text:
// normalize_key (folded, white space collapsed), surname_token (last word
// after an honorific), or, for patients and students, their name tokens.
// Span assignment (<quorvel/core/render.hpp>) drives the allocator.
#pragma once

#include <quorvel/core/types.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvel::core::tagger {

// The honorifics a person's name may start with, in normalize_key form
// with their blank, tried in this order (a longer form comes before any
// shorter form that is its prefix). The vault's alias keys also strip a few
// academic and legal titles besides these.
inline constexpr std::array<std::string_view, 26> kHonorifics = {
    "prof. dr. ", "prof dr ", "dr. ",     "dr ",      "docteur ", "dokter ", "mme ",   "mme. ", "madame ",
    "mevr. ",     "mevr ",    "mevrouw ", "dhr. ",    "dhr ",     "de heer ", "mr. ",   "mr ",   "mrs. ",
    "mrs ",       "ms. ",     "ms ",      "miss ",    "m. ",      "monsieur ", "herr ", "frau "};

// fold_ascii, then white space collapsed to single blanks and trimmed.
std::string normalize_key(std::string_view text);
// normalize_key without one leading honorific of kHonorifics.
std::string strip_honorific(std::string_view text);
// Last word of strip_honorific; empty when there is none.
std::string surname_token(std::string_view text);

// The tag state of one scrub. Entries are only ever added.
class TagAllocator {
 public:
  // The tag of one mention (text[start, end) of the candidate). A
  // replacement fixed by the detector is returned as it is.
  std::string tag_for(std::string_view mention, const RawCandidate& candidate, const packs::MergedPackConfig* config);
  // "[PREFIX_n]", one number per distinct key of the prefix.
  std::string alloc_bucket(std::string_view prefix, std::string_view key);

  // Pre-registration, used by span assignment before tag_for.
  void register_patient_tokens(std::string_view mention);
  std::string allocate_doctor(const std::string& key, std::string_view prefix);
  bool has_doctor(const std::string& key) const { return doctors_.contains(key); }
  void register_student(std::string_view mention, const packs::MergedPackConfig* config);
  void register_teacher(std::string_view mention, const packs::MergedPackConfig* config);
  void mark_ambiguous_if_student(const std::string& token);

  const std::vector<std::string>& patient_tokens() const noexcept { return patient_tokens_; }

 private:
  std::string person_tag(std::string_view mention, const RawCandidate& candidate);
  std::string next_numbered(std::string_view prefix, std::uint64_t n) const;

  std::vector<std::string> patient_tokens_;  // in the order first seen
  std::unordered_set<std::string> patient_token_set_;  // the same, for look-ups
  std::unordered_map<std::string, std::string> doctors_;
  std::unordered_map<std::string, std::uint64_t> doctor_counters_;
  std::unordered_map<std::string, std::string> hospitals_;
  std::unordered_map<std::string, std::string> municipalities_;
  std::unordered_map<std::string, std::string> employers_;
  std::unordered_map<std::string, std::string> relatives_;
  std::unordered_map<std::string, std::string> persons_;
  std::unordered_map<std::string, std::string> student_tokens_;
  std::unordered_map<std::string, std::string> teachers_;
  std::unordered_set<std::string> ambiguous_tokens_;
  // Keyed by prefix, a NUL byte, then the key.
  std::unordered_map<std::string, std::string> buckets_;
  // Also numbers the person rule's [PERSON_n], so that a person and a
  // patient tagged through the PERSON bucket never share a number.
  std::unordered_map<std::string, std::uint64_t> bucket_counters_;
  std::uint64_t hospital_count_ = 0;
  std::uint64_t municipality_count_ = 0;
  std::uint64_t employer_count_ = 0;
  std::uint64_t relative_count_ = 0;
};

// The letters of the n-th hospital (0-based): A..Z, then AA, AB, ...
std::string hospital_letters(std::uint64_t index);

}  // namespace quorvel::core::tagger
