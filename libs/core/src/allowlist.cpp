/*
 * Drops candidates that are a protected term of the pack or, when asked, a disease, sign or test
 * named after a person. filter_allowlist decides candidate by candidate and lets pinned and manual
 * ones through untouched. For the eponym test it looks at the span as given and at the span
 * widened to whole words, in both cases through is_medical_eponym. That function consults a folded
 * set made from the list below; the set and the length of its longest entry are built on first use
 * and then stay fixed.
 */
#include <quorvel/core/allowlist.hpp>

#include <quorvel/text/split.hpp>

#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <string>
#include <unordered_set>

namespace quorvel::core::allowlist {
namespace {

// Diseases, signs, tests and scores named after people, one a line.
constexpr std::string_view kEponymList = R"(
Parkinson
Alzheimer
Crohn
Hashimoto
Guillain-Barré
Ménière
Graves
Basedow
Addison
Cushing
Hodgkin
Non-Hodgkin
Raynaud
Sjögren
Marfan
Kawasaki
Behçet
Dupuytren
Babinski
Romberg
Murphy
McBurney
Lasègue
Tinel
Phalen
Apgar
Glasgow
Wells
Barthel
Katz
Morton
Osgood-Schlatter
Paget
Bell
Brugada
Wolff-Parkinson-White
Gilbert
Wilson
Sydenham
Churg-Strauss
Wegener
Takayasu
Horton
Korsakoff
Wernicke
Creutzfeldt-Jakob
Charcot
Duchenne
Becker
Ehlers-Danlos
Sudeck
De Quervain
Leriche
Buerger
Takotsubo
Reye
Zollinger-Ellison
Barrett
Mallory-Weiss
Meckel
Hirschsprung
Peyronie
Kegel
Foley
Swan-Ganz
Holter
Doppler
Gleason
Breslow
Child-Pugh
Ranson
Whipple
Perthes
Scheuermann
Still
Bechterew
Reiter
Goodpasture
Alport
Fanconi
Berger
Henoch-Schönlein
Von Willebrand
Osler
Rendu-Osler
Peutz-Jeghers
Lynch
Turner
Klinefelter
Down
Prader-Willi
Angelman
Tourette
Asperger
Rett
Ramsay Hunt
Horner
Pancoast
Lewy
Devic
Waldenström
Sézary
Kaposi
Burkitt
Ewing
Wilms
Virchow
Trousseau
Budd-Chiari
Boerhaave
Zenker
Dieulafoy
Sheehan
Conn
Fabry
Gaucher
Pompe
Tay-Sachs
Pott
Hansen
Lyme
Weil
Chagas
Koch
Epstein-Barr
Chvostek
Kernig
Brudzinski
Lhermitte
Homans
Trendelenburg
Lachman
McMurray
Spurling
Rinne
Weber
Dix-Hallpike
Epley
Valsalva
Heimlich
Mallampati
Killip
Borg
Folstein
Snellen
Ishihara
Schirmer
Amsler
Braden
Fontaine
Forrest
Rockall
Blatchford
Alvarado
Centor
Ottawa
Geneva
HAS-BLED
CHA2DS2-VASc
Framingham
Cockcroft-Gault
)";

using text::decode_utf8;
using text::decode_utf8_before;

// Entries are stored folded, so a lookup must use text that went through fold_ascii as well.
const std::unordered_set<std::string>& eponym_set() {
  static const std::unordered_set<std::string> set = [] {
    std::unordered_set<std::string> s;
    std::size_t pos = 0;
    while (pos <= kEponymList.size()) {
      std::size_t nl = kEponymList.find('\n', pos);
      if (nl == std::string_view::npos) nl = kEponymList.size();
      std::string_view line = kEponymList.substr(pos, nl - pos);
      pos = nl + 1;
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.front() == '\r')) line.remove_prefix(1);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
      // The raw string opens with a line break, so its first line is empty. Storing it would make
      // an empty text count as an eponym.
      if (line.empty() || line.front() == '#') continue;
      s.insert(fold_ascii(line));
    }
    return s;
  }();
  return set;
}

// The hyphen keeps a double name such as Guillain-Barré one word. An apostrophe is not a word
// character, so widening inside "Parkinson's" stops before it.
bool is_eponym_word_char(char32_t cp) { return cp == U'-' || text::is_alphabetic(cp) || text::is_numeric(cp); }

// Byte length of the longest folded eponym.
std::size_t longest_eponym() {
  static const std::size_t longest = [] {
    std::size_t n = 0;
    for (const auto& e : eponym_set()) n = std::max(n, e.size());
    return n;
  }();
  return longest;
}

// is_medical_eponym (expand_to_word_bounds (text, start, end)) without
// folding a long word whole for every candidate inside it. Every character
// of a widening but a mark folds to at least one byte, so a widening of more
// such characters than the longest eponym has bytes makes its piece too long
// to be one; a filler of word characters just as long gives the same answer.
bool is_eponym_within_word_bounds(std::string_view text, std::uint64_t start, std::uint64_t end) {
  const std::size_t n = text.size();
  const std::size_t s = start >= n ? n : text::floor_char_boundary(text, static_cast<std::size_t>(start));
  std::size_t e = end >= n ? n : (end == 0 ? 0 : text::ceil_char_boundary(text, static_cast<std::size_t>(end)));
  if (e < s) e = s;
  // One more than the longest entry. Wolff-Parkinson-White is the longest and folds to 21 bytes,
  // so 22 counted characters on one side already rule out a match.
  const std::size_t limit = longest_eponym() + 1;
  std::size_t ws = s, counted = 0;
  while (ws > 0 && counted < limit) {
    auto d = decode_utf8_before(text, ws);
    // Marks are stepped over as part of the word but not counted, as they may fold to nothing.
    if (!is_eponym_word_char(d.cp)) break;
    counted += text::is_mark(d.cp) ? 0 : 1;
    ws -= d.size;
  }
  const bool long_before = counted >= limit;
  std::size_t we = e;
  counted = 0;
  while (we < n && counted < limit) {
    auto d = decode_utf8(text, we);
    if (!is_eponym_word_char(d.cp)) break;
    counted += text::is_mark(d.cp) ? 0 : 1;
    we += d.size;
  }
  const bool long_after = counted >= limit;
  if (!long_before && !long_after) return is_medical_eponym(text.substr(ws, we - ws));
  const std::string filler(limit, '0');
  // The filler replaces just the overlong side. Words further inside the candidate remain separate
  // pieces, so an eponym between blanks is still found.
  std::string widened = long_before ? filler : std::string(text.substr(ws, s - ws));
  widened.append(text.substr(s, e - s));
  widened.append(long_after ? filler : text.substr(e, we - e));
  return is_medical_eponym(widened);
}

bool is_eponym_kind(EntityKind kind) {
  switch (kind) {
    case EntityKind::PatientName:
    case EntityKind::DoctorName:
    case EntityKind::RelativeName:
    case EntityKind::PersonName:
    case EntityKind::Employer:
    case EntityKind::OtherPii:
    case EntityKind::Organization:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Tries the whole trimmed text first, then its words. Entries with a blank, such as De Quervain,
// can match only as a whole, because the pieces are cut at white space. "Crohn's disease" is cut
// into crohn, s and disease, and the first one matches.
bool is_medical_eponym(std::string_view input) {
  const std::string folded = fold_ascii(text::trim_white_space(input));
  const auto& set = eponym_set();
  if (set.contains(folded)) return true;

  // Pieces split at white space and apostrophes; each trimmed of non-word
  // characters. Lookups go through a reused buffer to avoid an allocation
  // per piece.
  std::string_view t = folded;
  std::string key;
  std::size_t piece_start = 0;
  std::size_t pos = 0;
  auto check_piece = [&](std::size_t from, std::size_t to) {
    std::string_view piece = t.substr(from, to - from);
    while (!piece.empty()) {
      auto d = decode_utf8(piece, 0);
      if (is_eponym_word_char(d.cp)) break;
      piece.remove_prefix(d.size);
    }
    while (!piece.empty()) {
      auto d = decode_utf8_before(piece, piece.size());
      if (is_eponym_word_char(d.cp)) break;
      piece.remove_suffix(d.size);
    }
    // No entry has fewer than four bytes, so short pieces such as "de" need no lookup. A shorter
    // entry added to the list would match only as the whole text.
    if (piece.size() < 4) return false;
    key.assign(piece);
    return set.contains(key);
  };
  while (pos < t.size()) {
    auto d = decode_utf8(t, pos);
    if (text::is_white_space(d.cp) || d.cp == U'\'' || d.cp == U'\u2019') {
      if (check_piece(piece_start, pos)) return true;
      piece_start = pos + d.size;
    }
    pos += d.size;
  }
  return check_piece(piece_start, t.size());
}

// Returns a view into text, valid as long as the text is. [2, 5) inside "Parkinson" gives the
// whole word; an end that is still before the start after widening gives an empty view.
std::string_view expand_to_word_bounds(std::string_view text, std::uint64_t start, std::uint64_t end) {
  const std::size_t n = text.size();
  std::size_t s = start >= n ? n : text::floor_char_boundary(text, static_cast<std::size_t>(start));
  std::size_t e = end >= n ? n : (end == 0 ? 0 : text::ceil_char_boundary(text, static_cast<std::size_t>(end)));
  while (s > 0) {
    auto d = decode_utf8_before(text, s);
    if (!is_eponym_word_char(d.cp)) break;
    s -= d.size;
  }
  while (e < n) {
    auto d = decode_utf8(text, e);
    if (!is_eponym_word_char(d.cp)) break;
    e += d.size;
  }
  if (e < s) e = s;
  return text.substr(s, e - s);
}

// Compacts the vector in place and keeps the order of the survivors. A null config skips the
// protected-term test.
std::vector<RawCandidate> filter_allowlist(std::string_view text, const packs::MergedPackConfig* config,
                                           bool medical_eponyms, std::vector<RawCandidate> candidates) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    RawCandidate& c = candidates[i];
    bool pass = true;
    if (!c.pinned && c.source != SpanSource::Manual) {
      // A span that is empty or inverted once clamped covers no text and is dropped; pinned and
      // manual ones skip this check as well.
      auto bounds = sanitize_span_bounds(text, c.start, c.end);
      if (!bounds) {
        pass = false;
      } else {
        std::string_view span = text.substr(bounds->first, bounds->second - bounds->first);
        if (config && !is_structured_kind(c.kind) && config->is_protected_term(span)) {
          pass = false;
        } else if (medical_eponyms && is_eponym_kind(c.kind) &&
                   (is_medical_eponym(span) || is_eponym_within_word_bounds(text, c.start, c.end))) {
          // Both eponym tests are needed. Widening turns a partial "Parkins" into Parkinson, while
          // a span Parkinson inside "Parkinson-like" matches only unwidened, as the hyphen joins
          // the longer word.
          pass = false;
        }
      }
    }
    if (pass) {
      // Avoids moving an element onto itself, which could empty its strings.
      if (kept != i) candidates[kept] = std::move(c);
      ++kept;
    }
  }
  candidates.resize(kept);
  return candidates;
}

}  // namespace quorvel::core::allowlist
