/*
 * Chooses the placeholder written in place of each mention, and reuses a numbered tag for mentions
 * that share a key within one TagAllocator. Mentions are folded, and for names stripped of an
 * honorific, to form keys; the allocator's maps remember which tag a key received. tag_for
 * dispatches on the kind, and person_tag tries to link a generic name to a patient, doctor,
 * student or teacher before numbering it as a person. That linking sees only what was registered
 * earlier, so the register methods need to run over the mentions before the first tag_for call.
 */
#include <quorvel/core/tagger.hpp>

#include <quorvel/text/split.hpp>

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <array>

namespace quorvel::core::tagger {
namespace {

std::string unnumbered(std::string_view prefix) {
  std::string t;
  t.reserve(prefix.size() + 2);
  t += '[';
  t += prefix;
  t += ']';
  return t;
}

// Which key decides whether two mentions share a number: none, the whole folded mention, its last
// word, or the mention without its honorific.
enum class Rule : std::uint8_t { Unnumbered, BucketNormalized, BucketSurname, BucketStripped };

// How a kind that follows the pack's prefix map is tagged.
Rule pack_kind_rule(EntityKind kind) {
  switch (kind) {
    case EntityKind::Organization:
    case EntityKind::Party:
    case EntityKind::AccountHolder:
    case EntityKind::Beneficiary:
    case EntityKind::Counterparty:
    case EntityKind::TaxEntity:
    case EntityKind::SchoolName:
    case EntityKind::StudentId:
    case EntityKind::ClassCode:
      return Rule::BucketNormalized;
    case EntityKind::OpposingCounsel:
    case EntityKind::Judge:
    case EntityKind::TeacherName:
      return Rule::BucketSurname;
    case EntityKind::StudentName:
    case EntityKind::GuardianName:
      return Rule::BucketStripped;
    default:
      return Rule::Unnumbered;
  }
}

// The pack is looked up by the kind's key, with its tag word as fallback; without a pack, DobAge
// for example yields AGE.
std::string prefix_of(EntityKind kind, const packs::MergedPackConfig* config) {
  const std::string_view fallback = entity_kind_tag_word(kind);
  if (!config) return std::string(fallback);
  return config->placeholder_prefix(entity_kind_key(kind), fallback);
}

// Returns views into s, which must outlive them. The limit is 3 bytes, not characters, and matches
// the one used for guardian and teacher words in render.cpp; if they differed, some shared names
// would no longer be marked ambiguous.
std::vector<std::string_view> long_words(std::string_view s) {
  auto words = text::split_white_space(s);
  std::erase_if(words, [](std::string_view w) { return w.size() < 3; });
  return words;
}

}  // namespace

std::string normalize_key(std::string_view input) {
  const std::string folded = text::fold_ascii(input);
  std::string out;
  out.reserve(folded.size());
  for (std::string_view w : text::split_white_space(folded)) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

std::string strip_honorific(std::string_view input) {
  std::string k = normalize_key(input);
  // Only the first matching entry is removed, so where one entry begins another, their order
  // decides the result. Entries must be in folded form, as k is.
  for (std::string_view h : kHonorifics) {
    if (k.starts_with(h)) {
      // normalize_key left single blanks only; the rest starts after the prefix's blank.
      std::string rest = k.substr(h.size());
      while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
      while (!rest.empty() && rest.back() == ' ') rest.pop_back();
      return rest;
    }
  }
  return k;
}

std::string surname_token(std::string_view input) {
  const std::string s = strip_honorific(input);
  auto words = text::split_white_space(s);
  return words.empty() ? std::string() : std::string(words.back());
}

std::string hospital_letters(std::uint64_t index) {
  std::string letters;
  // Counts like spreadsheet columns, with no zero digit: index 0 gives A, 25 gives Z. Index 26
  // starts as n = 27, writes A, leaves n = 1, writes A again and gives AA.
  std::uint64_t n = index + 1;
  while (n > 0) {
    --n;
    letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  }
  return letters;
}

std::string TagAllocator::next_numbered(std::string_view prefix, std::uint64_t n) const {
  std::string t = "[";
  t += prefix;
  t += '_';
  t += std::to_string(n);
  t += ']';
  return t;
}

std::string TagAllocator::alloc_bucket(std::string_view prefix, std::string_view key) {
  // The null byte keeps prefix and key apart: AB with C and A with BC would otherwise share a
  // slot.
  std::string slot;
  slot.reserve(prefix.size() + 1 + key.size());
  slot.append(prefix).push_back('\0');
  slot.append(key);
  if (auto found = buckets_.find(slot); found != buckets_.end()) return found->second;
  // Counted per prefix, so kinds given the same prefix share one sequence, and only on a miss, so
  // repeats leave no gaps.
  const std::uint64_t n = ++bucket_counters_[std::string(prefix)];
  std::string tag = next_numbered(prefix, n);
  buckets_.emplace(std::move(slot), tag);
  return tag;
}

void TagAllocator::register_patient_tokens(std::string_view mention) {
  const std::string s = strip_honorific(mention);
  for (std::string_view w : long_words(s)) {
    if (patient_token_set_.emplace(w).second) patient_tokens_.emplace_back(w);
  }
}

std::string TagAllocator::allocate_doctor(const std::string& key, std::string_view prefix) {
  const std::uint64_t n = ++doctor_counters_[std::string(prefix)];
  std::string tag = next_numbered(prefix, n);
  // Overwrites any earlier tag, so callers look the key up first.
  doctors_[key] = tag;
  return tag;
}

void TagAllocator::register_student(std::string_view mention, const packs::MergedPackConfig* config) {
  const std::string prefix = prefix_of(EntityKind::StudentName, config);
  const std::string s = strip_honorific(mention);
  // Same key as BucketStripped in tag_for, so the student's own spans get this tag.
  const std::string tag = alloc_bucket(prefix, normalize_key(s));
  // Each word keeps the first tag it met. With the STUDENT prefix, lena maes takes [STUDENT_1] and
  // tom maes [STUDENT_2]; maes then becomes ambiguous while lena and tom still identify one
  // student.
  for (std::string_view w : long_words(s)) {
    auto it = student_tokens_.find(std::string(w));
    if (it == student_tokens_.end()) {
      student_tokens_.emplace(std::string(w), tag);
    } else if (it->second != tag) {
      ambiguous_tokens_.insert(std::string(w));
    }
  }
}

void TagAllocator::register_teacher(std::string_view mention, const packs::MergedPackConfig* config) {
  const std::string prefix = prefix_of(EntityKind::TeacherName, config);
  const std::string key = surname_token(mention);
  if (!key.empty() && !teachers_.contains(key)) teachers_[key] = alloc_bucket(prefix, key);
}

void TagAllocator::mark_ambiguous_if_student(const std::string& token) {
  if (student_tokens_.contains(token)) ambiguous_tokens_.insert(token);
}

std::string TagAllocator::person_tag(std::string_view mention, const RawCandidate& candidate) {
  // This label skips the patient and student links, but doctor and teacher surnames are still
  // tried.
  const bool labelled_person = candidate.label && *candidate.label == "PERSON";
  const std::string stripped = strip_honorific(mention);
  const auto words = long_words(stripped);

  if (!labelled_person && !patient_tokens_.empty() && !words.empty()) {
    // Every long word must be known from a patient; one unknown first name rules the match out.
    bool all_patient = true;
    for (std::string_view w : words) all_patient = all_patient && patient_token_set_.contains(std::string(w));
    if (all_patient) return "[PATIENT]";
  }

  const auto split = text::split_white_space(stripped);
  const std::string key = split.empty() ? std::string() : std::string(split.back());
  if (auto it = doctors_.find(key); it != doctors_.end()) return it->second;

  if (!labelled_person && !student_tokens_.empty()) {
    std::vector<std::string_view> tokens;
    // Ambiguous words are ignored and the rest must agree on one tag: lena maes still resolves
    // through lena, while maes alone falls through.
    for (std::string_view w : words)
      if (!ambiguous_tokens_.contains(std::string(w))) tokens.push_back(w);
    if (!tokens.empty()) {
      auto first = student_tokens_.find(std::string(tokens.front()));
      if (first != student_tokens_.end()) {
        bool same = true;
        for (std::string_view w : tokens) {
          auto it = student_tokens_.find(std::string(w));
          same = same && it != student_tokens_.end() && it->second == first->second;
        }
        if (same) return first->second;
      }
    }
  }

  if (!ambiguous_tokens_.contains(key)) {
    if (auto it = teachers_.find(key); it != teachers_.end()) return it->second;
  }

  if (auto it = persons_.find(key); it != persons_.end()) return it->second;
  // Shares the counter alloc_bucket uses for the prefix PERSON, so the two cannot issue the same
  // number.
  const std::uint64_t n = ++bucket_counters_["PERSON"];
  std::string tag = next_numbered("PERSON", n);
  persons_.emplace(key, tag);
  return tag;
}

std::string TagAllocator::tag_for(std::string_view mention, const RawCandidate& candidate,
                                  const packs::MergedPackConfig* config) {
  if (candidate.replacement) return *candidate.replacement;
  const EntityKind kind = candidate.kind;
  switch (kind) {
    case EntityKind::PatientName: {
      // Repeating an earlier registration is harmless, because known words are skipped.
      register_patient_tokens(mention);
      const std::string prefix = prefix_of(kind, config);
      if (prefix == "PATIENT") return "[PATIENT]";
      return alloc_bucket(prefix, surname_token(mention));
    }
    case EntityKind::DoctorName: {
      const std::string key = surname_token(mention);
      if (auto it = doctors_.find(key); it != doctors_.end()) return it->second;
      return allocate_doctor(key, candidate.label ? std::string_view(*candidate.label) : "DOCTOR");
    }
    case EntityKind::RelativeName: {
      const std::string key = surname_token(mention);
      if (auto it = relatives_.find(key); it != relatives_.end()) return it->second;
      std::string tag = next_numbered("RELATIVE", ++relative_count_);
      relatives_.emplace(key, tag);
      return tag;
    }
    case EntityKind::PersonName:
      return person_tag(mention, candidate);
    case EntityKind::Niss:
    case EntityKind::Riziv:
    case EntityKind::Iban:
    case EntityKind::Phone:
    case EntityKind::Email:
    case EntityKind::DossierId:
    case EntityKind::Address:
      // These kinds bypass the pack's prefix and are not numbered.
      return unnumbered(entity_kind_tag_word(kind));
    case EntityKind::Municipality:
    case EntityKind::Employer: {
      auto& map = kind == EntityKind::Municipality ? municipalities_ : employers_;
      auto& count = kind == EntityKind::Municipality ? municipality_count_ : employer_count_;
      std::string key = normalize_key(mention);
      if (auto it = map.find(key); it != map.end()) return it->second;
      std::string tag = next_numbered(entity_kind_tag_word(kind), ++count);
      map.emplace(std::move(key), tag);
      return tag;
    }
    case EntityKind::Hospital: {
      std::string key = normalize_key(mention);
      if (auto it = hospitals_.find(key); it != hospitals_.end()) return it->second;
      // The increment passes on the old value, so the first hospital gets index 0 and the letter
      // A.
      std::string tag = "[HOSPITAL_" + hospital_letters(hospital_count_++) + "]";
      hospitals_.emplace(std::move(key), tag);
      return tag;
    }
    case EntityKind::DobAge: {
      const std::string prefix = prefix_of(kind, config);
      // Only the DOB prefix numbers distinct values; any other gives one shared tag such as [AGE].
      if (prefix == "DOB") return alloc_bucket("DOB", normalize_key(mention));
      return unnumbered(prefix);
    }
    default:
      break;
  }
  const std::string prefix = prefix_of(kind, config);
  switch (pack_kind_rule(kind)) {
    case Rule::Unnumbered:
      return unnumbered(prefix);
    case Rule::BucketNormalized:
      return alloc_bucket(prefix, normalize_key(mention));
    case Rule::BucketSurname:
      return alloc_bucket(prefix, surname_token(mention));
    case Rule::BucketStripped:
      return alloc_bucket(prefix, normalize_key(strip_honorific(mention)));
  }
  return unnumbered(prefix);
}

}  // namespace quorvel::core::tagger
