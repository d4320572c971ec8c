// School steps of the validator pass. Every candidate is pinned: labelled
// school fields are redacted even when they look like marks or grades.

#include "pass1/validators_school.hpp"

#include <quorvel/text/split.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <array>
#include <string>
#include <utility>

namespace quorvel::core::pass1 {

using text::ByteRange;
using text::Match;
using text::Regex;

constinit const text::LazyRegex SCHOOL_STUDENT_ID_RE{
    R"re((?i)\b(?:Student\s*(?:ID|No\.?|Number|#)|Pupil\s*(?:ID|No\.?|Number|#)|OSIS|OEN|Roll\s*(?:No\.?|Number|#)|Matricule|INE|N[°o]\s*(?:d['’])?\s*[ée]l[èe]ve|Num[ée]ro\s*[ée]l[èe]ve|Leerling(?:nummer|nr\.?|-?ID)|Stam(?:nummer|nr\.?)|Sch[üu]ler(?:nummer|-?ID|-?Nr\.?))\s*[:#]?\s*([A-Z0-9][A-Z0-9\-/.]{1,22}))re"};

constinit const text::LazyRegex SCHOOL_DOB_RE{
    R"re((?i)\b(?:DOB|D\.O\.B\.|Date\s+of\s+Birth|Birthdate|Born(?:\s+on)?|N[ée](?:\(e\)|e)?\s+le|Date\s+de\s+naissance|DDN|Geboortedatum|Geboren\s+op|Geburtsdatum|Geboren\s+am|Geb\.)\s*[:#]?\s*(\d{1,4}[./-]\d{1,2}[./-]\d{2,4}|\d{1,2}(?:er|e|st|nd|rd|th)?\s+(?:jan(?:uary|vier|uari|uar)?|feb(?:ruary|ruari|ruar)?|f[ée]vr(?:ier)?|mar(?:ch|s)?|maart|mrt|apr(?:il)?|avr(?:il)?|may|mai|mei|jun(?:e|i)?|juin|jul(?:y|i)?|juil(?:let)?|aug(?:ust|ustus)?|ao[ûu]t|sep(?:tember|tembre)?|oct(?:ober|obre)?|okt(?:ober)?|nov(?:ember|embre)?|dec(?:ember)?|d[ée]c(?:embre)?|dez(?:ember)?)\.?\s+\d{4}|(?:jan(?:uary|vier|uari|uar)?|feb(?:ruary|ruari|ruar)?|f[ée]vr(?:ier)?|mar(?:ch|s)?|maart|mrt|apr(?:il)?|avr(?:il)?|may|mai|mei|jun(?:e|i)?|juin|jul(?:y|i)?|juil(?:let)?|aug(?:ust|ustus)?|ao[ûu]t|sep(?:tember|tembre)?|oct(?:ober|obre)?|okt(?:ober)?|nov(?:ember|embre)?|dec(?:ember)?|d[ée]c(?:embre)?|dez(?:ember)?)\.?\s+\d{1,2}(?:st|nd|rd|th)?,?\s+\d{4})\b)re"};

constinit const text::LazyRegex SCHOOL_CLASS_COLON_RE{
    R"re((?i)\b(?:Homeroom|Room|Class|Klas|Classe|Klasse)\s*[:#]\s*([A-Za-z0-9][A-Za-z0-9\- ]{0,15}))re"};

constinit const text::LazyRegex SCHOOL_CLASS_SPACE_RE{
    R"re((?i)\b(?:Homeroom|Room|Class|Klas|Classe|Klasse)[ \t]+([A-Za-z0-9]{0,4}\d[A-Za-z0-9\-]{0,5}(?:[ \t]+[A-Z0-9]{1,2}\b)?))re"};

constinit const text::LazyRegex SCHOOL_INLINE_STOP_RE{
    R"re((?i)(?:\s*[|,;—]\s*|\s+--\s+|\s+(?:DOB|D\.O\.B\.|Date\s+of\s+Birth|Born|N[ée](?:\(e\)|e)?\s+le|Date\s+de\s+naissance|Geboortedatum|Geburtsdatum|Student\s*(?:ID|No)|Pupil\s*(?:ID|No)|OSIS|OEN|Roll\s*(?:No|Number)|Matricule|INE|N[°o]\s*(?:d['’])?\s*[ée]l[èe]ve|Leerlingnummer|Stamnummer|Sch[üu]lernummer|Sch[üu]ler-?ID|Homeroom|Room|Class|Klas|Classe|Klasse|Grade|Email|E-mail|Phone|Tel|T[ée]l|GSM|Portal)\b))re"};

constinit const text::LazyRegex SCHOOL_YEAR_GUARD_RE{R"re(^(?:19|20)\d{2}(?:\s*[-/–]\s*(?:(?:19|20)?\d{2}))?$)re"};

constinit const text::LazyRegex SCHOOL_PORTAL_URL_RE{
    R"re((?i)\b(?:https?://[^\s<>()\[\]{},;\x22']*(?:smartschool|pronote|magister|powerschool)[^\s<>()\[\]{},;\x22']*|(?:[a-z0-9-]+\.)*(?:smartschool|pronote|magister|powerschool)(?:\.[a-z0-9-]+)+(?:[/][^\s<>()\[\]{},;\x22']*)?))re"};

// The header labels follow a line start, a bar or tab, or two blanks or more.
// A blank stands for four characters in built-in patterns, so a blank run
// is a class run, which the JIT does not skip over as it does a run of one
// character: written plainly, every start inside a long run of blanks walks
// (and backtracks through) the rest of it. So the run is taken whole, only
// from its first blank (or where the search resumes), and never given back:
// a label starts with a letter, so giving blanks back never finds more.
constinit const text::LazyRegex SCHOOL_STUDENT_HEADER_RE{
    R"re((?im)(?:^|[|\t]|(?:\G|(?<! )) {2,}+)[ \t]*+(?:Student(?:\s+Name)?|Pupil(?:\s+Name)?|Learner(?:\s+Name)?|Child(?:\s+Name)?|[ÉE]l[èe]ve|Nom\s+de\s+l['’][ée]l[èe]ve|Apprenant|Leerling|Naam\s+leerling|Sch[üu]ler(?:in)?)\s*:\s*([^\r\n|\t]{2,80}))re"};

constinit const text::LazyRegex SCHOOL_GUARDIAN_HEADER_RE{
    R"re((?im)(?:^|[|\t]|(?:\G|(?<! )) {2,}+)[ \t]*+(?:Parent(?:\s*/\s*Guardian|\s+or\s+Guardian)?|Guardian|Mother|Father|Emergency\s+Contact|Parent(?:\s*/\s*Tuteur|\s+ou\s+tuteur)?|Responsable\s+l[ée]gal|Tuteur|M[èe]re|P[èe]re|Ouder(?:\s*/\s*Voogd)?|Voogd|Wettelijke\s+vertegenwoordiger|Erziehungsberechtigte(?:r)?|Eltern(?:teil)?)\s*:\s*([^\r\n|\t]{2,80}))re"};

constinit const text::LazyRegex SCHOOL_TEACHER_HEADER_RE{
    R"re((?im)(?:^|[|\t]|(?:\G|(?<! )) {2,}+)[ \t]*+(?:(?:Homeroom\s+|Class\s+|Form\s+|Lead\s+|Subject\s+)?Teacher|Advisor|Tutor|Principal|Headteacher|Counselor|Titulaire|Professeur(?:\s+principal)?|Enseignant(?:e)?|Instituteur|Institutrice|Directeur|Directrice|Klastitularis|Leerkracht|Leraar|Lerares|Docent|Mentor|Klassenlehrer(?:in)?|Lehrer(?:in)?|Schulleiter(?:in)?)\s*:\s*([^\r\n|\t]{2,80}))re"};

constinit const text::LazyRegex SCHOOL_NAME_HEADER_RE{
    R"re((?im)(?:^|[|\t]|(?:\G|(?<! )) {2,}+)[ \t]*+(?:School(?:\s+Name)?|[ÉE]cole|[ÉE]tablissement(?:\s+scolaire)?|Scholengroep|Schule|Bildungseinrichtung)\s*:\s*([^\r\n|\t]{2,80}))re"};

constinit const text::LazyRegex SCHOOL_INSTITUTION_RE{
    R"re(\b(?:[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+){0,3}[ \t]+(?:(?:Elementary|Primary|Middle|Junior[ \t]+High|High|Secondary|Preparatory|Charter|International|Public|Catholic)[ \t]+School|Academy)|(?:[ÉE]cole(?:[ \t]+(?:primaire|fondamentale|secondaire|maternelle|communale|libre))?|Ath[ée]n[ée]e(?:[ \t]+Royal)?|Lyc[ée]e|Coll[èe]ge|Institut|Basisschool|Lagere[ \t]+School|Gemeenteschool|Koninklijk[ \t]+Atheneum|Middelbare[ \t]+School|Grundschule|Gymnasium|Realschule|Gesamtschule)[ \t]+(?:Saint-|Sainte-|St\.?-|Ste\.?-|Sint-)?[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+(?:de|du|des|van|den|der|het|De|Het|[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+)){0,3}|[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+-(?:Gymnasium|Grundschule|Realschule|Gesamtschule|Schule))\b)re"};

constinit const text::LazyRegex SCHOOL_PHONE_CTX_RE{
    R"re((?i)\b(?:Tel\.?|T[ée]l\.?|Phone|GSM|Mobile|Telefoon|Telefon)\s*:\s*(\+?[0-9][0-9 .\-/()]{6,18}[0-9])\b)re"};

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
  auto stop = SCHOOL_INLINE_STOP_RE->find_at(subject, 0);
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
    const auto [first, last] = text::trimmed_range(value);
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

// The portal pattern, run by a backtracking engine, costs time quadratic in
// a long run of host-like text that holds no platform name ("a.a.a.a…"):
// every start position walks the whole run. This scanner finds the same
// matches in one pass. Every match lies inside one run of characters outside
// the pattern's stop class (white space, <>()[]{},;"' and invalid bytes),
// and within a run:
//  - the web-address form matches from "http://" or "https://" to the end of
//    the run when a platform name starts after the "://";
//  - the host form matches from s when, in the chain of dot-separated labels
//    ([a-z0-9-]+) that s lies in, the rest of s's label or a later label is
//    a platform name that is not the chain's last label; the match runs to
//    the chain's end, and to the end of the run when a "/" follows.
// The pattern ignores case, so ſ (U+017F) stands for s and the Kelvin sign
// for k, as in the engine's caseless matching.
namespace {

constexpr std::array<std::string_view, 4> kPortalNames = {"smartschool", "pronote", "magister", "powerschool"};

struct RunChar {
  std::size_t at;  // byte offset
  char folded;     // lower-case ASCII, or 0 for any other character
  bool word;
};

char fold_portal_char(char32_t cp) noexcept {
  if (cp < 0x80) return (cp >= U'A' && cp <= U'Z') ? static_cast<char>(cp - U'A' + U'a') : static_cast<char>(cp);
  if (cp == 0x17F) return 's';
  if (cp == 0x212A) return 'k';
  return 0;
}

bool is_portal_stop(char32_t cp) noexcept {
  return text::is_white_space(cp) || (cp < 0x80 && std::string_view("<>()[]{},;\"'").find(static_cast<char>(cp)) !=
                                                     std::string_view::npos);
}

bool is_label_char(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

bool is_invalid_byte(std::string_view text, std::size_t pos, const text::Decoded& d) noexcept {
  return d.cp == 0xFFFD && text.substr(pos, 3) != "\xEF\xBF\xBD";
}

// Length of the platform name that starts at `i` of `f`, or 0.
std::size_t portal_name_at(std::string_view f, std::size_t i) noexcept {
  for (std::string_view name : kPortalNames) {
    if (f.substr(i, name.size()) == name) return name.size();
  }
  return 0;
}

bool is_portal_name(std::string_view label) noexcept {
  for (std::string_view name : kPortalNames) {
    if (label == name) return true;
  }
  return false;
}

void scan_portal_run(const std::vector<RunChar>& run, std::size_t run_end, std::vector<Match>& out) {
  const std::size_t m = run.size();
  std::string f(m, '\0');
  for (std::size_t i = 0; i < m; ++i) f[i] = run[i].folded;
  const auto byte_at = [&](std::size_t i) { return i < m ? run[i].at : run_end; };

  std::size_t last_name = std::string::npos;
  for (std::size_t i = 0; i < m; ++i) {
    if (portal_name_at(f, i) != 0) last_name = i;
  }

  // Labels: maximal runs of label characters. A label continues its chain
  // when a single "." and another label follow it.
  struct Label {
    std::size_t start, end;
    bool has_next = false;
    bool good_after = false;  // a later label of the chain is a name with a label after it
    std::size_t chain_end = 0;
  };
  std::vector<Label> labels;
  std::vector<std::size_t> label_of(m, std::string::npos);
  for (std::size_t i = 0; i < m;) {
    if (!is_label_char(f[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < m && is_label_char(f[i])) label_of[i++] = labels.size();
    labels.push_back({start, i});
  }
  for (std::size_t k = labels.size(); k-- > 0;) {
    Label& l = labels[k];
    l.has_next = k + 1 < labels.size() && l.end < m && f[l.end] == '.' && labels[k + 1].start == l.end + 1;
    l.chain_end = l.end;
    if (l.has_next) {
      const Label& next = labels[k + 1];
      const bool next_is_name = is_portal_name(std::string_view(f).substr(next.start, next.end - next.start));
      l.good_after = next.good_after || (next_is_name && next.has_next);
      l.chain_end = next.chain_end;
    }
  }

  for (std::size_t s = 0; s < m;) {
    const bool boundary = (s > 0 && run[s - 1].word) != run[s].word;
    std::size_t end = 0;
    if (boundary) {
      const std::string_view at = std::string_view(f).substr(s);
      const std::size_t prefix = at.starts_with("https://") ? 8 : at.starts_with("http://") ? 7 : 0;
      if (prefix != 0 && last_name != std::string::npos && last_name >= s + prefix) {
        end = m;
      } else if (label_of[s] != std::string::npos) {
        const Label& l = labels[label_of[s]];
        const bool rest_is_name = l.has_next && is_portal_name(std::string_view(f).substr(s, l.end - s));
        if (rest_is_name || l.good_after) end = (l.chain_end < m && f[l.chain_end] == '/') ? m : l.chain_end;
      }
    }
    if (end == 0) {
      ++s;
      continue;
    }
    out.push_back(span(run[s].at, byte_at(end)));
    s = end;
  }
}

}  // namespace

MatchList find_school_portal_matches(const text::Subject& subject) {
  const std::string_view text = subject.text();
  std::vector<Match> out;
  std::vector<RunChar> run;
  std::size_t pos = 0;
  while (pos < text.size()) {
    run.clear();
    while (pos < text.size()) {
      const text::Decoded d = text::decode_utf8(text, pos);
      if (is_invalid_byte(text, pos, d) || is_portal_stop(d.cp)) break;
      run.push_back({pos, fold_portal_char(d.cp), text::is_word_char(d.cp)});
      pos += d.size;
    }
    if (!run.empty()) scan_portal_run(run, pos, out);
    if (pos < text.size()) pos += text::decode_utf8(text, pos).size;
  }
  return out;
}

std::expected<bool, text::RegexError> is_valid_school_class_code(std::string_view value, bool colon_form) {
  const auto [first, last] = text::trimmed_range(value);
  const std::string_view v = value.substr(first, last - first);
  if (v.empty()) return false;
  auto year = SCHOOL_YEAR_GUARD_RE->is_match(text::Subject(v));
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
  auto matches = SCHOOL_STUDENT_ID_RE->find_all(subject);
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
  return find_school_class<ClassForm::Colon>(*SCHOOL_CLASS_COLON_RE, subject);
}

MatchList find_school_class_space(const text::Subject& subject) {
  return find_school_class<ClassForm::Space>(*SCHOOL_CLASS_SPACE_RE, subject);
}

MatchList find_school_portal_urls(const text::Subject& subject) {
  auto matches = find_school_portal_matches(subject);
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

std::expected<void, text::RegexError> push_school_header_capture(std::vector<Match>& out, const Regex& pattern,
                                                                 const text::Subject& subject) {
  auto matches = pattern.find_all(subject);
  if (!matches) return std::unexpected(std::move(matches.error()));
  const std::string_view text = subject.text();
  for (const Match& m : *matches) {
    const auto group = m.group(1);
    if (!group) continue;
    std::string_view value = text.substr(group->start, group->size());
    const std::size_t lead = text::trimmed_range(value).first;
    value.remove_prefix(lead);
    auto kept = up_to_inline_stop(value);
    if (!kept) return std::unexpected(std::move(kept.error()));
    value = value.substr(0, *kept);
    value = value.substr(0, text::trimmed_range(value).second);
    if (value.size() < 2 || !has_letter(value)) continue;
    const std::size_t start = group->start + lead;
    out.push_back(span(start, start + value.size()));
  }
  return {};
}

}  // namespace quorvel::core::pass1
