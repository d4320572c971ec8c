/*
 * Turns a clinical letter into a list of byte ranges, each with an entity kind and a risk tier, by
 * running one pattern after another over the whole text. detect_headers_and_entities builds one
 * Subject and one output list and hands both to step functions, which append to the list in a
 * fixed order. A step scans with its pattern, then filters or labels each match from the bytes in
 * or around it. Values behind a field label pass through field_value and trim_header_value, and
 * doctors get their label from infer_specialty_role. The first search error ends the run, so the
 * caller gets the full list or an error, not a partial list.
 */
#include "pass1/headers.hpp"

#include "pass1/name_lines.hpp"
#include "pass1/regex_scan.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace quorvel::core::pass1 {
namespace {

using text::Match;
using text::Regex;
using text::Subject;

// Group 1 ends at a line break or at "|", so a value in a table cell stays in its cell. The white
// space after the colon may include line breaks, so a label with nothing behind it takes the next
// line that has text as its value.
constinit const text::LazyRegex patient_header_re{
    R"re((?im)^[ \t]*(?:Patient(?:\(e\))?|Patiënt(?:\(e\))?|Pat\.?|Nom(?:\s+et\s+prénom)?|Naam(?:\s+en\s+voornaam)?|Concerne|Betreft)\s*:\s*([^\n|]+))re"};

// Only the title and the particles ignore case; each name word must start with a capital, which
// ends the match where ordinary text resumes. The gaps take blanks and tabs only, so a name cannot
// run on into the next line. One to four name words are taken.
constinit const text::LazyRegex doctor_title_re{
    R"re(\b(?i:Prof\.?[ \t]*Dr\.?|Dr\.?|Docteur|Dokter)[ \t]+(?:[A-ZÀ-Ÿ]\.(?:-[A-ZÀ-Ÿ]\.)?[ \t]*)*(?:(?i:van|den|der|de|te|ter|ten|op)[ \t]+)*[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+(?:(?i:van|den|der|de|te|ter|ten|op)[ \t]+)*[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+){0,3})re"};

constinit const text::LazyRegex doctor_label_re{
    R"re((?im)^[ \t]*(?:Médecin\s+traitant|Médecin\s+prescripteur|Huisarts|Behandelend\s+arts|Voorschrijvend\s+arts)\s*:\s*([^\n|]+))re"};

constinit const text::LazyRegex salutation_re{
    R"re(\b(?:Mme\.?|Madame|Mevr\.?|Mevrouw|Dhr\.?|De[ \t]+heer|Monsieur|M\.)[ \t]+(?:(?i:van|den|der|de|te|ter|ten|op)[ \t]+)*[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+(?:(?i:van|den|der|de|te|ter|ten|op)[ \t]+)*[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+){0,3})re"};

// No word boundaries: a compound such as "schoonmoeder" counts through "moeder".
constinit const text::LazyRegex relative_context_re{
    R"re((?i)(?:épouse|époux|mari|femme|conjoint|fils|fille|père|mère|frère|sœur|contact|personne\s+de\s+confiance|echtgenote|echtgenoot|zoon|dochter|vader|moeder|contactpersoon))re"};

// Group 1 is 4 to 21 characters long and, since case is ignored, can also be a plain word:
// "Dossier medical" gives "medical". file_numbers sorts those out.
constinit const text::LazyRegex dossier_id_re{
    R"re((?i)\b(?:N°\s*dossier|Dossier(?:\s*nr\.?)?|Ref\.?|Réf\.?|Mutuelle|Mutualiteit|Ziekenfonds|N°\s*affiliation|affilié(?:e)?(?:\s*n°)?|aansluitingsnr\.?|lidnr\.?)\s*:?\s*([A-Z0-9][A-Z0-9\-/]{3,20}))re"};

constinit const text::LazyRegex hospital_re{
    R"re(\b(?:CHU[ \t]+[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+[A-Za-zÀ-ÿ'’\-]+){0,2}|CHR[ \t]+[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+[A-Za-zÀ-ÿ'’\-]+){0,2}|CHIREC(?:[ \t]+[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+)?|Cliniques?[ \t]+Universitaires?[ \t]+[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+[A-Za-zÀ-ÿ'’\-]+){0,2}|Clinique[ \t]+(?:Saint|Sint|de[ \t]+l'|des|du|Notre-Dame|Ste-)[A-Za-zÀ-ÿ'’\- \t]{2,30}|Hôpital[ \t]+(?:[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+[A-Za-zÀ-ÿ'’\-]+){0,2})|UZ[ \t]+[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+|AZ[ \t]+[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+[A-Za-zÀ-ÿ'’\-]+)?|ZNA[ \t]+[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+|OLV[ \t]+Ziekenhuis(?:[ \t]+[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+)?|Labo(?:ratoire)?[ \t]+(?:de[ \t]+biologie[ \t]+clinique[ \t]+)?(?:[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+(?:[ \t]+[A-Za-zÀ-ÿ'’\-]+){0,2})|Synlab|Cerba|Medilab)\b)re"};

// Overlaps hospital_re on purpose of coverage: an acronym with no name behind it is found here,
// while "CHU" followed by a capitalised name gives a candidate from both patterns.
constinit const text::LazyRegex hospital_acronym_re{
    R"re(\b(?:HUDERF|UKZKF|H\.U\.B\.?|CHU|CHIREC|UZB|UZA|ZNA|GZA|CHR|GHdC|CHC|CHwapi|IRIS|CU[ \t]+Saint-Luc|Cliniques?[ \t]+Universitaires?[ \t]+Saint-Luc)\b)re"};

// Group 1 holds just the saint's name with its prefix; the word for the school stays outside the
// candidate.
constinit const text::LazyRegex school_saint_re{
    R"re((?i)\b(?:école|ecole|school|collège|college|lycée|lycee|athénée|athenee|institut)[ \t]+((?:Saint|Sainte|St\.?|Ste\.?|Sint)-[A-ZÀ-Ÿ][A-Za-zÀ-ÿ'’\-]+))re"};

// INLINE_FIELD_STOP_RE is "\s*" and then one of these marks. Every mark
// opens with something other than white space, so the "\s*" only moves the
// match back over the white space before the mark, which trim_header_value
// removes again anyway. Searched without it: the engine would otherwise read
// a long run of blanks once from each of its positions.
constinit const text::LazyRegex inline_field_stop_mark_re{
    R"re((?i)(?:,|;|\(|°|\bNISS\b|\bINSZ\b|\bRRN\b|\bNé\(e\)|\bNé\b|\bNée\b|\bGeb\.|\bGeboren\b|\bDossier\b|\bDDN\b|\bDOB\b))re"};

struct Specialty {
  // Compared byte for byte with lower-cased text, so a piece with a capital letter would never be
  // found.
  std::string_view piece;  // lower case, sought anywhere
  std::string_view label;
};

// First hit wins: "neurologue" must reach "neurolog" before "urolog".
constexpr std::array<Specialty, 24> kSpecialties{{
    {"cardiolog", "CARDIOLOGIST"},       {"cardioloog", "CARDIOLOGIST"},
    {"neurolog", "NEUROLOGIST"},         {"neuroloog", "NEUROLOGIST"},
    {"endocrinolog", "ENDOCRINOLOGIST"}, {"endocrinoloog", "ENDOCRINOLOGIST"},
    {"radiolog", "RADIOLOGIST"},         {"radioloog", "RADIOLOGIST"},
    {"gastro", "GASTROENTEROLOGIST"},    {"pneumolog", "PULMONOLOGIST"},
    {"pneumoloog", "PULMONOLOGIST"},     {"dermatolog", "DERMATOLOGIST"},
    {"dermatoloog", "DERMATOLOGIST"},    {"psychiatr", "PSYCHIATRIST"},
    {"orthop", "ORTHOPEDIST"},           {"urolog", "UROLOGIST"},
    {"uroloog", "UROLOGIST"},            {"oncolog", "ONCOLOGIST"},
    {"oncoloog", "ONCOLOGIST"},          {"néphrolog", "NEPHROLOGIST"},
    {"nefrolog", "NEPHROLOGIST"},        {"nefroloog", "NEPHROLOGIST"},
    {"huisarts", "GP"},                  {"médecin traitant", "GP"},
}};

// How far around a titled doctor's name a specialty word may stand, and how
// far before a salutation a word for a relative may stand.
constexpr std::size_t kDoctorContextBefore = 40;
constexpr std::size_t kDoctorContextAfter = 60;
// Measured in bytes, like the two limits above; window_start and the ceiling call in
// titled_doctors move the cut to a character boundary.
constexpr std::size_t kRelativeContextBefore = 40;

constexpr std::string_view kDetector = "headers";

// Adds the pinned flag to what rule_candidate builds; the label stays for the caller to set.
RawCandidate candidate(EntityKind kind, RiskTier risk, bool pinned, std::size_t start, std::size_t end) {
  RawCandidate c = rule_candidate(kind, risk, start, end);
  c.pinned = pinned;
  return c;
}


// Decodes whole code points, so a value written only with accented or non-Latin letters still
// counts as having a letter.
bool has_alphabetic(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const auto d = text::decode_utf8(s, pos);
    if (text::is_alphabetic(d.cp)) return true;
    pos += d.size;
  }
  return false;
}

// The comparison comes before the subtraction because the offsets are unsigned: a match at byte 25
// with a window of 40 starts at 0 instead of wrapping round. The floor keeps the window from
// opening inside a multi-byte character.
std::size_t window_start(std::string_view text, std::size_t match_start, std::size_t before) {
  return text::floor_char_boundary(text, match_start >= before ? match_start - before : 0);
}

// The trimmed value of a labelled field (group 1), when it holds a name:
// at least two bytes and one letter. Returns its byte range in the text.
std::expected<std::optional<text::ByteRange>, Pass1Error> field_value(std::string_view text, const Match& m) {
  // Group 1 is a required part of both patterns whose matches come here, so it is set in every
  // match. A pattern with an optional group 1 must not be passed in.
  const text::ByteRange raw = *m.group(1);
  auto value = trim_header_value(text.substr(raw.start, raw.size()));
  if (!value) return std::unexpected(value.error());
  if (value->size() < 2 || !has_alphabetic(*value)) return std::nullopt;
  // The trimmed value is a prefix of the group, so its start is unchanged and only the end moves.
  // In "Patient: Jean Dupont, NISS" the group starts at 9, the comma cuts the value to 11 bytes,
  // and the range is 9 to 20.
  return text::ByteRange{raw.start, raw.start + value->size()};
}

using Found = std::expected<void, Pass1Error>;

Found patient_fields(const Subject& subject, std::vector<RawCandidate>& out) {
  auto matches = scan_all(*patient_header_re, subject, kDetector);
  if (!matches) return std::unexpected(matches.error());
  for (const Match& m : *matches) {
    auto value = field_value(subject.text(), m);
    if (!value) return std::unexpected(value.error());
    // An empty optional means the field held no name, which is not an error; the field is passed
    // over and the scan goes on.
    if (*value) out.push_back(candidate(EntityKind::PatientName, RiskTier::Direct, true, (*value)->start, (*value)->end));
  }
  return {};
}

Found titled_doctors(const Subject& subject, std::vector<RawCandidate>& out) {
  const std::string_view text = subject.text();
  auto matches = scan_all(*doctor_title_re, subject, kDetector);
  if (!matches) return std::unexpected(matches.error());
  for (const Match& m : *matches) {
    // The window takes in the name itself and both sides of it. A match at 100 to 112 reads bytes
    // 60 to 172, less where the text ends sooner.
    const std::size_t from = window_start(text, m.start(), kDoctorContextBefore);
    const std::size_t to = text::ceil_char_boundary(text, std::min(m.end() + kDoctorContextAfter, text.size()));
    RawCandidate c = candidate(EntityKind::DoctorName, RiskTier::Direct, true, m.start(), m.end());
    // Stays empty when no specialty word is near; the doctor is reported either way.
    c.label = infer_specialty_role(text.substr(from, to - from));
    out.push_back(std::move(c));
  }
  return {};
}

Found doctor_fields(const Subject& subject, std::vector<RawCandidate>& out) {
  const std::string_view text = subject.text();
  auto matches = scan_all(*doctor_label_re, subject, kDetector);
  if (!matches) return std::unexpected(matches.error());
  for (const Match& m : *matches) {
    auto value = field_value(text, m);
    if (!value) return std::unexpected(value.error());
    if (!*value) continue;
    RawCandidate c = candidate(EntityKind::DoctorName, RiskTier::Direct, true, (*value)->start, (*value)->end);
    // The field label itself counts: "Huisarts:" makes the doctor a GP.
    c.label = infer_specialty_role(m.str(text));
    out.push_back(std::move(c));
  }
  return {};
}

Found salutations(const Subject& subject, std::vector<RawCandidate>& out) {
  const std::string_view text = subject.text();
  auto matches = scan_all(*salutation_re, subject, kDetector);
  if (!matches) return std::unexpected(matches.error());
  for (const Match& m : *matches) {
    const std::size_t from = window_start(text, m.start(), kRelativeContextBefore);
    // The window ends where the salutation starts, so a word for a relative after the name has no
    // effect.
    auto relative = scan_any(*relative_context_re, Subject(text.substr(from, m.start() - from)), kDetector);
    if (!relative) return std::unexpected(relative.error());
    RawCandidate c = candidate(EntityKind::PersonName, RiskTier::Direct, false, m.start(), m.end());
    if (*relative) c.label = "PERSON";
    out.push_back(std::move(c));
  }
  return {};
}

Found file_numbers(const Subject& subject, std::vector<RawCandidate>& out) {
  const std::string_view text = subject.text();
  auto matches = scan_all(*dossier_id_re, subject, kDetector);
  if (!matches) return std::unexpected(matches.error());
  for (const Match& m : *matches) {
    const text::ByteRange id = *m.group(1);
    const std::string_view value = text.substr(id.start, id.size());
    // Drops ordinary words that fit the pattern, such as "medical" after "Dossier": an id needs at
    // least one digit.
    if (std::none_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) continue;
    // A number cut short by the length limit runs on into a word: not an id.
    if (id.end < text.size() && text::is_alphabetic(text::decode_utf8(text, id.end).cp)) continue;
    out.push_back(candidate(EntityKind::DossierId, RiskTier::Direct, false, id.start, id.end));
  }
  return {};
}

// Reports one group of each match, unfiltered, at the Indirect tier. The group must take part in
// every match of the pattern, since it is read without a test: 0 always does, and group 1 of
// school_saint_re is not optional.
Found whole_matches(const Regex& re, const Subject& subject, EntityKind kind, std::size_t group,
                    std::vector<RawCandidate>& out) {
  auto matches = scan_all(re, subject, kDetector);
  if (!matches) return std::unexpected(matches.error());
  for (const Match& m : *matches) {
    const text::ByteRange span = *m.group(group);
    out.push_back(candidate(kind, RiskTier::Indirect, false, span.start, span.end));
  }
  return {};
}

}  // namespace

std::expected<std::string_view, Pass1Error> trim_header_value(std::string_view value) {
  value = trim_trailing_white_space(value);
  auto stop = inline_field_stop_mark_re->find_at(Subject(value));
  if (!stop) return std::unexpected(Pass1Error{std::string(kDetector), std::move(stop.error())});
  // The cut can leave one letter or nothing: "N° 12345" stops at the degree sign and becomes "N",
  // which field_value then refuses as too short. The second trim removes the blanks that stood
  // before the mark.
  if (*stop) value = trim_trailing_white_space(value.substr(0, (*stop)->start()));
  return value;
}

std::optional<std::string> infer_specialty_role(std::string_view text) {
  const std::string lower = text::to_lower(text);
  // Table order decides, not position in the text: with "urologue" before "cardiologue" in the
  // window, the result is still CARDIOLOGIST.
  for (const Specialty& s : kSpecialties) {
    if (lower.find(s.piece) != std::string::npos) return std::string(s.label);
  }
  return std::nullopt;
}

// The order of the calls is the order of the result that the header promises. Each step runs only
// while ok holds no error, so after a failure the rest are skipped and the error is returned in
// place of the list.
Candidates detect_headers_and_entities(std::string_view text) {
  const Subject subject(text);
  std::vector<RawCandidate> out;
  Found ok = patient_fields(subject, out);
  if (ok) {
    // Returns its own list instead of filling out, so its error is checked here and its candidates
    // are appended.
    auto name_lines = detect_name_lines(text);
    if (!name_lines) return std::unexpected(name_lines.error());
    append(out, std::move(*name_lines));
  }
  if (ok) ok = titled_doctors(subject, out);
  if (ok) ok = doctor_fields(subject, out);
  if (ok) ok = salutations(subject, out);
  if (ok) ok = file_numbers(subject, out);
  if (ok) ok = whole_matches(*hospital_re, subject, EntityKind::Hospital, 0, out);
  if (ok) ok = whole_matches(*hospital_acronym_re, subject, EntityKind::Hospital, 0, out);
  if (ok) ok = whole_matches(*school_saint_re, subject, EntityKind::Employer, 1, out);
  if (!ok) return std::unexpected(ok.error());
  append(out, detect_header_footer_lines(text));
  return out;
}

}  // namespace quorvel::core::pass1
