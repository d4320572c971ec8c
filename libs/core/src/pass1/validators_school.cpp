// School steps of the validator pass. Every candidate is pinned: labelled
// school fields are redacted even when they look like marks or grades.

#include "pass1/validators_school.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <utility>

namespace quorvel::core::pass1 {

using text::ByteRange;
using text::Match;
using text::Regex;

const Regex& SCHOOL_STUDENT_ID_RE() {
  static const Regex& re = Regex::builtin(
      R"re((?i)\b(?:Student\s*(?:ID|No\.?|Number|#)|Pupil\s*(?:ID|No\.?|Number|#)|OSIS|OEN|Roll\s*(?:No\.?|Number|#)|Matricule|INE|N[°o]\s*(?:d['’])?\s*[ée]l[èe]ve|Num[ée]ro\s*[ée]l[èe]ve|Leerling(?:nummer|nr\.?|-?ID)|Stam(?:nummer|nr\.?)|Sch[üu]ler(?:nummer|-?ID|-?Nr\.?))\s*[:#]?\s*([A-Z0-9][A-Z0-9\-/.]{1,22}))re",
      "valid SCHOOL_STUDENT_ID_RE regex");
  return re;
}

const Regex& SCHOOL_DOB_RE() {
  static const Regex& re = Regex::builtin(
      R"re((?i)\b(?:DOB|D\.O\.B\.|Date\s+of\s+Birth|Birthdate|Born(?:\s+on)?|N[ée](?:\(e\)|e)?\s+le|Date\s+de\s+naissance|DDN|Geboortedatum|Geboren\s+op|Geburtsdatum|Geboren\s+am|Geb\.)\s*[:#]?\s*(\d{1,4}[./-]\d{1,2}[./-]\d{2,4}|\d{1,2}(?:er|e|st|nd|rd|th)?\s+(?:jan(?:uary|vier|uari|uar)?|feb(?:ruary|ruari|ruar)?|f[ée]vr(?:ier)?|mar(?:ch|s)?|maart|mrt|apr(?:il)?|avr(?:il)?|may|mai|mei|jun(?:e|i)?|juin|jul(?:y|i)?|juil(?:let)?|aug(?:ust|ustus)?|ao[ûu]t|sep(?:tember|tembre)?|oct(?:ober|obre)?|okt(?:ober)?|nov(?:ember|embre)?|dec(?:ember)?|d[ée]c(?:embre)?|dez(?:ember)?)\.?\s+\d{4}|(?:jan(?:uary|vier|uari|uar)?|feb(?:ruary|ruari|ruar)?|f[ée]vr(?:ier)?|mar(?:ch|s)?|maart|mrt|apr(?:il)?|avr(?:il)?|may|mai|mei|jun(?:e|i)?|juin|jul(?:y|i)?|juil(?:let)?|aug(?:ust|ustus)?|ao[ûu]t|sep(?:tember|tembre)?|oct(?:ober|obre)?|okt(?:ober)?|nov(?:ember|embre)?|dec(?:ember)?|d[ée]c(?:embre)?|dez(?:ember)?)\.?\s+\d{1,2}(?:st|nd|rd|th)?,?\s+\d{4})\b)re",
      "valid SCHOOL_DOB_RE regex");
  return re;
}

const Regex& SCHOOL_CLASS_COLON_RE() {
  static const Regex& re = Regex::builtin(
      R"re((?i)\b(?:Homeroom|Room|Class|Klas|Classe|Klasse)\s*[:#]\s*([A-Za-z0-9][A-Za-z0-9\- ]{0,15}))re",
      "valid SCHOOL_CLASS_COLON_RE regex");
  return re;
}

const Regex& SCHOOL_CLASS_SPACE_RE() {
  static const Regex& re = Regex::builtin(
      R"re((?i)\b(?:Homeroom|Room|Class|Klas|Classe|Klasse)[ \t]+([A-Za-z0-9]{0,4}\d[A-Za-z0-9\-]{0,5}(?:[ \t]+[A-Z0-9]{1,2}\b)?))re",
      "valid SCHOOL_CLASS_SPACE_RE regex");
  return re;
}

const Regex& SCHOOL_INLINE_STOP_RE() {
  static const Regex& re = Regex::builtin(
      R"re((?i)(?:\s*[|,;—]\s*|\s+--\s+|\s+(?:DOB|D\.O\.B\.|Date\s+of\s+Birth|Born|N[ée](?:\(e\)|e)?\s+le|Date\s+de\s+naissance|Geboortedatum|Geburtsdatum|Student\s*(?:ID|No)|Pupil\s*(?:ID|No)|OSIS|OEN|Roll\s*(?:No|Number)|Matricule|INE|N[°o]\s*(?:d['’])?\s*[ée]l[èe]ve|Leerlingnummer|Stamnummer|Sch[üu]lernummer|Sch[üu]ler-?ID|Homeroom|Room|Class|Klas|Classe|Klasse|Grade|Email|E-mail|Phone|Tel|T[ée]l|GSM|Portal)\b))re",
      "valid SCHOOL_INLINE_STOP_RE regex");
  return re;
}

const Regex& SCHOOL_YEAR_GUARD_RE() {
  static const Regex& re = Regex::builtin(
      R"re(^(?:19|20)\d{2}(?:\s*[-/–]\s*(?:(?:19|20)?\d{2}))?$)re",
      "valid SCHOOL_YEAR_GUARD_RE regex");
  return re;
}

const Regex& SCHOOL_PORTAL_URL_RE() {
  static const Regex& re = Regex::builtin(
      R"re((?i)\b(?:https?://[^\s<>()\[\]{},;\x22']*(?:smartschool|pronote|magister|powerschool)[^\s<>()\[\]{},;\x22']*|(?:[a-z0-9-]+\.)*(?:smartschool|pronote|magister|powerschool)(?:\.[a-z0-9-]+)+(?:[/][^\s<>()\[\]{},;\x22']*)?))re",
      "valid SCHOOL_PORTAL_URL_RE regex");
  return re;
}

const Regex& SCHOOL_STUDENT_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"re((?im)(?:^|[|\t]| {2,})[ \t]*(?:Student(?:\s+Name)?|Pupil(?:\s+Name)?|Learner(?:\s+Name)?|Child(?:\s+Name)?|[ÉE]l[èe]ve|Nom\s+de\s+l['’][ée]l[èe]ve|Apprenant|Leerling|Naam\s+leerling|Sch[üu]ler(?:in)?)\s*:\s*([^\r\n|\t]{2,80}))re",
      "valid SCHOOL_STUDENT_HEADER_RE regex");
  return re;
}

const Regex& SCHOOL_GUARDIAN_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"re((?im)(?:^|[|\t]| {2,})[ \t]*(?:Parent(?:\s*/\s*Guardian|\s+or\s+Guardian)?|Guardian|Mother|Father|Emergency\s+Contact|Parent(?:\s*/\s*Tuteur|\s+ou\s+tuteur)?|Responsable\s+l[ée]gal|Tuteur|M[èe]re|P[èe]re|Ouder(?:\s*/\s*Voogd)?|Voogd|Wettelijke\s+vertegenwoordiger|Erziehungsberechtigte(?:r)?|Eltern(?:teil)?)\s*:\s*([^\r\n|\t]{2,80}))re",
      "valid SCHOOL_GUARDIAN_HEADER_RE regex");
  return re;
}

const Regex& SCHOOL_TEACHER_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"re((?im)(?:^|[|\t]| {2,})[ \t]*(?:(?:Homeroom\s+|Class\s+|Form\s+|Lead\s+|Subject\s+)?Teacher|Advisor|Tutor|Principal|Headteacher|Counselor|Titulaire|Professeur(?:\s+principal)?|Enseignant(?:e)?|Instituteur|Institutrice|Directeur|Directrice|Klastitularis|Leerkracht|Leraar|Lerares|Docent|Mentor|Klassenlehrer(?:in)?|Lehrer(?:in)?|Schulleiter(?:in)?)\s*:\s*([^\r\n|\t]{2,80}))re",
      "valid SCHOOL_TEACHER_HEADER_RE regex");
  return re;
}

const Regex& SCHOOL_NAME_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"re((?im)(?:^|[|\t]| {2,})[ \t]*(?:School(?:\s+Name)?|[ÉE]cole|[ÉE]tablissement(?:\s+scolaire)?|Scholengroep|Schule|Bildungseinrichtung)\s*:\s*([^\r\n|\t]{2,80}))re",
      "valid SCHOOL_NAME_HEADER_RE regex");
  return re;
}

const Regex& SCHOOL_INSTITUTION_RE() {
  static const Regex& re = Regex::builtin(
      R"re(\b(?:[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+){0,3}[ \t]+(?:(?:Elementary|Primary|Middle|Junior[ \t]+High|High|Secondary|Preparatory|Charter|International|Public|Catholic)[ \t]+School|Academy)|(?:[ÉE]cole(?:[ \t]+(?:primaire|fondamentale|secondaire|maternelle|communale|libre))?|Ath[ée]n[ée]e(?:[ \t]+Royal)?|Lyc[ée]e|Coll[èe]ge|Institut|Basisschool|Lagere[ \t]+School|Gemeenteschool|Koninklijk[ \t]+Atheneum|Middelbare[ \t]+School|Grundschule|Gymnasium|Realschule|Gesamtschule)[ \t]+(?:Saint-|Sainte-|St\.?-|Ste\.?-|Sint-)?[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+(?:de|du|des|van|den|der|het|De|Het|[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+)){0,3}|[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+-(?:Gymnasium|Grundschule|Realschule|Gesamtschule|Schule))\b)re",
      "valid SCHOOL_INSTITUTION_RE regex");
  return re;
}

const Regex& SCHOOL_PHONE_CTX_RE() {
  static const Regex& re = Regex::builtin(
      R"re((?i)\b(?:Tel\.?|T[ée]l\.?|Phone|GSM|Mobile|Telefoon|Telefon)\s*:\s*(\+?[0-9][0-9 .\-/()]{6,18}[0-9])\b)re",
      "valid SCHOOL_PHONE_CTX_RE regex");
  return re;
}

namespace {

bool has_ascii_digit(std::string_view s) noexcept {
  for (char c : s) {
    if (c >= '0' && c <= '9') return true;
  }
  return false;
}

bool has_letter(std::string_view s) noexcept {
  for (std::size_t p = 0; p < s.size();) {
    const auto d = text::decode_utf8(s, p);
    if ((d.cp < 0x80 && ((d.cp | 0x20) >= U'a' && (d.cp | 0x20) <= U'z')) ||
        (d.cp >= 0xAA && text::is_alphabetic(d.cp))) {
      return true;
    }
    p += d.size;
  }
  return false;
}

Match span(std::size_t start, std::size_t end) { return Match({ByteRange{start, end}}); }

// Length of `value` up to where the next inline field begins.
std::expected<std::size_t, text::RegexError> up_to_inline_stop(std::string_view value) {
  const text::Subject subject(value);
  auto stop = SCHOOL_INLINE_STOP_RE().find_at(subject, 0);
  if (!stop) return std::unexpected(std::move(stop.error()));
  return *stop ? (*stop)->start() : value.size();
}

// A mark such as "14/20" after a class label is not a class.
bool slash_follows(std::string_view text, std::size_t end) noexcept {
  std::size_t p = end;
  while (p < text.size()) {
    const auto d = text::decode_utf8(text, p);
    if (!text::is_white_space(d.cp)) return d.cp == U'/';
    p += d.size;
  }
  return false;
}

enum class ClassForm : bool { Space = false, Colon = true };

template <ClassForm Form>
MatchList find_school_class(const Regex& pattern, const text::Subject& subject) {
  auto matches = pattern.find_all(subject);
  if (!matches) return std::unexpected(std::move(matches.error()));
  const std::string_view text = subject.text();
  std::vector<Match> out;
  for (const Match& m : *matches) {
    const auto group = m.group(1);
    if (!group) continue;
    std::string_view value = text.substr(group->start, group->size());
    if constexpr (Form == ClassForm::Colon) {
      auto kept = up_to_inline_stop(value);
      if (!kept) return std::unexpected(std::move(kept.error()));
      value = value.substr(0, *kept);
    }
    const auto [first, last] = trim_white_space(value);
    const std::size_t start = group->start + first;
    const std::size_t end = group->start + last;
    if (slash_follows(text, end)) continue;
    auto valid = is_valid_school_class_code(text.substr(start, end - start), Form == ClassForm::Colon);
    if (!valid) return std::unexpected(std::move(valid.error()));
    if (*valid) out.push_back(span(start, end));
  }
  return out;
}

}  // namespace

std::expected<bool, text::RegexError> is_valid_school_class_code(std::string_view value, bool colon_form) {
  const auto [first, last] = trim_white_space(value);
  const std::string_view v = value.substr(first, last - first);
  if (v.empty()) return false;
  auto year = SCHOOL_YEAR_GUARD_RE().is_match(text::Subject(v));
  if (!year) return std::unexpected(std::move(year.error()));
  if (*year) return false;
  if (has_ascii_digit(v)) return true;
  if (!colon_form || v.size() > 3) return false;
  for (char c : v) {
    if (!((c >= 'A' && c <= 'Z') || c == '-')) return false;
  }
  return true;
}

MatchList find_school_student_ids(const text::Subject& subject) {
  auto matches = SCHOOL_STUDENT_ID_RE().find_all(subject);
  if (!matches) return std::unexpected(std::move(matches.error()));
  const std::string_view text = subject.text();
  std::vector<Match> out;
  for (const Match& m : *matches) {
    const auto group = m.group(1);
    if (!group) continue;
    std::size_t end = group->end;
    while (end > group->start && (text[end - 1] == '.' || text[end - 1] == ',')) --end;
    const std::string_view value = text.substr(group->start, end - group->start);
    if (value.size() < 2 || !has_ascii_digit(value)) continue;
    // A value running straight into a letter is part of a longer word.
    if (end < text.size() && text::is_alphabetic(text::decode_utf8(text, end).cp)) continue;
    out.push_back(span(group->start, end));
  }
  return out;
}

MatchList find_school_class_colon(const text::Subject& subject) {
  return find_school_class<ClassForm::Colon>(SCHOOL_CLASS_COLON_RE(), subject);
}

MatchList find_school_class_space(const text::Subject& subject) {
  return find_school_class<ClassForm::Space>(SCHOOL_CLASS_SPACE_RE(), subject);
}

MatchList find_school_portal_urls(const text::Subject& subject) {
  auto matches = SCHOOL_PORTAL_URL_RE().find_all(subject);
  if (!matches) return std::unexpected(std::move(matches.error()));
  const std::string_view text = subject.text();
  std::vector<Match> out;
  for (const Match& m : *matches) {
    std::size_t end = m.end();
    while (end > m.start() && (text[end - 1] == '.' || text[end - 1] == ',' || text[end - 1] == ')' ||
                               text[end - 1] == ';')) {
      --end;
    }
    if (end > m.start()) out.push_back(span(m.start(), end));
  }
  return out;
}

Status<text::RegexError> push_school_header_capture(std::vector<Match>& out, const Regex& pattern,
                                                    const text::Subject& subject) {
  auto matches = pattern.find_all(subject);
  if (!matches) return std::unexpected(std::move(matches.error()));
  const std::string_view text = subject.text();
  for (const Match& m : *matches) {
    const auto group = m.group(1);
    if (!group) continue;
    std::string_view value = text.substr(group->start, group->size());
    const std::size_t lead = trim_white_space(value).first;
    value.remove_prefix(lead);
    auto kept = up_to_inline_stop(value);
    if (!kept) return std::unexpected(std::move(kept.error()));
    value = value.substr(0, *kept);
    value = value.substr(0, trim_white_space(value).second);
    if (value.size() < 2 || !has_letter(value)) continue;
    const std::size_t start = group->start + lead;
    out.push_back(span(start, start + value.size()));
  }
  return {};
}

}  // namespace quorvel::core::pass1
