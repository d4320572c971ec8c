/*
 * Decides whether whatever a pattern matches from a given offset must begin with a word character,
 * must begin with a non-word character, or cannot be settled. The reader looks at the first piece
 * only: an escape, a class, a group or a literal each yields a kind and an end offset, and the
 * quantifier at that end then decides whether the kind counts. Groups lead back into the same
 * analysis for each alternative. Doubt ends in Unknown, which makes the translator write the full
 * \b or \B; a wrong Word or NonWord would change what the pattern matches.
 */
#include "regex_shape.hpp"

#include <optional>

#include "quorvel/text/unicode.hpp"
#include "quorvel/text/utf8.hpp"

namespace quorvel::text::detail {
namespace {

// Doubles as the "gave up" result of the methods that return an end offset, so a failed find() and
// an unreadable piece look alike to callers.
constexpr std::size_t kNone = std::string_view::npos;

// Word-ness is only decided from our own character data below this point,
// where it has not changed between the Unicode versions of ICU and PCRE2.
constexpr char32_t kStableBelow = 0x2000;
// Ranges wider than this are not walked.
constexpr char32_t kLongestRange = 0x800;

NextChar classify_cp(char32_t cp) {
  if (cp >= kStableBelow) return NextChar::Unknown;
  return is_word_char(cp) ? NextChar::Word : NextChar::NonWord;
}

// Unknown absorbs: once two parts disagree, no later part can bring a definite kind back.
NextChar combine(NextChar a, NextChar b) { return a == b ? a : NextChar::Unknown; }

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the pattern as its author wrote it, not the PCRE2 translation, so offsets are those of the
// original text. It holds just a view, which must outlive it, and the methods pass positions along
// instead of keeping a cursor.
class Shape {
 public:
  explicit Shape(std::string_view p) : p_(p) {}

  NextChar next_char(std::size_t pos, int depth = 0) {
    if (depth > 16) return NextChar::Unknown;
    pos = skip_flag_groups(pos);
    if (pos == kNone || pos >= p_.size()) return NextChar::Unknown;
    NextChar kind = NextChar::Unknown;
    std::size_t end = kNone;
    const char c = p_[pos];
    if (c == '\\') {
      end = escape(pos, kind);
    } else if (c == '[') {
      end = char_class(pos, kind);
    } else if (c == '(') {
      end = group(pos, kind, depth);
    } else if (c == '.' || c == '^' || c == '$' || c == '|' || c == ')' || c == '?' || c == '*' || c == '+' ||
               c == '{' || c == ' ' || c == '#') {
      // None of these names one definite first character: "." can be either kind, anchors consume
      // nothing, "|" and ")" end an empty branch, and a blank or # would mean nothing in extended
      // mode.
      return NextChar::Unknown;
    } else {
      const Decoded d = decode_utf8(p_, pos);
      kind = classify_cp(d.cp);
      end = pos + d.size;
    }
    if (end == kNone || kind == NextChar::Unknown) return NextChar::Unknown;
    // A piece that may be absent settles nothing: in "\d*-" the first character can be a digit or
    // the "-".
    return quantifier_requires_one(end) ? kind : NextChar::Unknown;
  }

 private:
  // Inline flag groups such as (?i) change no character's word-ness; (?x)
  // would make spaces meaningless, so it stops the analysis.
  std::size_t skip_flag_groups(std::size_t pos) {
    while (pos + 2 < p_.size() && p_[pos] == '(' && p_[pos + 1] == '?') {
      std::size_t j = pos + 2;
      while (j < p_.size() && (p_[j] == 'i' || p_[j] == 'm' || p_[j] == 's' || p_[j] == 'U' || p_[j] == 'n' || p_[j] == '-'))
        ++j;
      // No flag letters, or an end other than ")", means a real group such as "(?:a)" or "(?i:a)",
      // which is left for group() to read. In "(?i)(?m)a" both flag groups are passed and the
      // result is the offset of "a".
      if (j == pos + 2 || j >= p_.size() || p_[j] != ')') return pos;
      pos = j + 1;
    }
    return pos;
  }

  // True when the piece ending at `pos` must occur at least once.
  bool quantifier_requires_one(std::size_t pos) {
    if (pos >= p_.size()) return true;
    const char q = p_[pos];
    if (q == '?' || q == '*') return false;
    if (q == '{') {
      std::size_t j = pos + 1;
      unsigned min = 0;
      bool digits = false;
      while (j < p_.size() && p_[j] >= '0' && p_[j] <= '9') {
        min = min * 10 + static_cast<unsigned>(p_[j] - '0');
        digits = true;
        ++j;
        // The answer is already settled here, and stopping keeps a long run of digits from
        // overflowing min.
        if (min > 100000) break;
      }
      if (!digits) return true;  // not a quantifier: a literal '{' follows
      // Only the lower bound matters: "{0,3}" allows no occurrence at all, while "{2,}" forces
      // one.
      return min > 0;
    }
    return true;
  }

  // Code point of a literal escape (\x.., \u.., \t, \., ...) at `pos`, with
  // the position after it; nullopt for escapes that are classes or anchors.
  std::optional<std::pair<char32_t, std::size_t>> literal_escape(std::size_t pos) {
    if (pos + 1 >= p_.size()) return std::nullopt;
    const char e = p_[pos + 1];
    switch (e) {
      case 't': return std::pair{U'\t', pos + 2};
      case 'n': return std::pair{U'\n', pos + 2};
      case 'r': return std::pair{U'\r', pos + 2};
      case 'f': return std::pair{U'\f', pos + 2};
      case 'a': return std::pair{char32_t{7}, pos + 2};
      case 'e': return std::pair{char32_t{27}, pos + 2};
      case 'x':
      case 'u':
      case 'U': {
        std::size_t j = pos + 2;
        char32_t cp = 0;
        int n = 0;
        const bool braced = j < p_.size() && p_[j] == '{';
        if (braced) ++j;
        // Eight hex digits are the most that fit in a char32_t. A ninth digit inside braces is
        // left unread, so the check for "}" below turns the escape down.
        const int max = braced ? 8 : (e == 'x' ? 2 : (e == 'u' ? 4 : 8));
        while (j < p_.size() && n < max && hex_value(p_[j]) >= 0) {
          cp = cp * 16 + static_cast<char32_t>(hex_value(p_[j++]));
          ++n;
        }
        if (braced) {
          if (j >= p_.size() || p_[j] != '}' || n == 0) return std::nullopt;
          ++j;
        } else if (n == 0 || (e != 'x' && n != max)) {
          return std::nullopt;
        }
        return std::pair{cp, j};
      }
      default: break;
    }
    if (is_ascii_alnum(e)) return std::nullopt;  // a class, an anchor or a back-reference
    const Decoded d = decode_utf8(p_, pos + 1);
    return std::pair{d.cp, pos + 1 + d.size};
  }

  // \D and \S fall through to literal_escape, which refuses letters, so they give up: both can
  // match word and non-word characters alike.
  std::size_t escape(std::size_t pos, NextChar& kind) {
    if (pos + 1 >= p_.size()) return kNone;
    switch (p_[pos + 1]) {
      case 'd':
      case 'w': kind = NextChar::Word; return pos + 2;
      case 's':
      case 'W': kind = NextChar::NonWord; return pos + 2;
      default: break;
    }
    const auto literal = literal_escape(pos);
    if (!literal) return kNone;
    kind = classify_cp(literal->first);
    return literal->second;
  }

  // One member of a class at `pos`: a code point (from a literal or a literal
  // escape) or a shorthand class.
  struct Member {
    std::optional<char32_t> cp;
    NextChar kind = NextChar::Unknown;
    std::size_t end = kNone;
  };

  // An end of kNone means the member could not be read. A shorthand sets kind and leaves cp empty,
  // which also tells char_class that it cannot start or end a range.
  Member class_member(std::size_t pos) {
    Member m;
    if (p_[pos] == '\\') {
      if (pos + 1 >= p_.size()) return m;
      switch (p_[pos + 1]) {
        case 'd':
        case 'w': m.kind = NextChar::Word; m.end = pos + 2; return m;
        case 's':
        case 'W': m.kind = NextChar::NonWord; m.end = pos + 2; return m;
        // Inside a class \b is the backspace character, not a boundary.
        case 'b': m.cp = U'\b'; m.end = pos + 2; return m;
        default: break;
      }
      const auto literal = literal_escape(pos);
      if (!literal) return m;
      m.cp = literal->first;
      m.end = literal->second;
      return m;
    }
    if (p_[pos] == '[') return m;  // a POSIX class: not analysed
    const Decoded d = decode_utf8(p_, pos);
    m.cp = d.cp;
    m.end = pos + d.size;
    return m;
  }

  std::size_t char_class(std::size_t pos, NextChar& kind) {
    std::size_t j = pos + 1;
    // A negated class would need the kind of everything it leaves out, so it is not attempted.
    if (j < p_.size() && p_[j] == '^') return kNone;
    std::optional<NextChar> acc;
    bool first = true;
    while (j < p_.size()) {
      // A "]" in first place is a literal member, as in "[]a]", and does not close the class.
      if (p_[j] == ']' && !first) {
        kind = acc.value_or(NextChar::Unknown);
        return j + 1;
      }
      first = false;
      Member lo = class_member(j);
      if (lo.end == kNone) return kNone;
      NextChar member_kind = lo.kind;
      j = lo.end;
      if (lo.cp && j + 1 < p_.size() && p_[j] == '-' && p_[j + 1] != ']') {
        Member hi = class_member(j + 1);
        // The order test comes before the subtraction, which is unsigned and would wrap for a
        // reversed range.
        if (hi.end == kNone || !hi.cp || *hi.cp < *lo.cp || *hi.cp - *lo.cp > kLongestRange) return kNone;
        member_kind = classify_cp(*lo.cp);
        // Stops at the first disagreement: "[0-:]" walks ten digits as Word, meets ":" and becomes
        // Unknown.
        for (char32_t cp = *lo.cp + 1; cp <= *hi.cp && member_kind != NextChar::Unknown; ++cp)
          member_kind = combine(member_kind, classify_cp(cp));
        j = hi.end;
      } else if (lo.cp) {
        member_kind = classify_cp(*lo.cp);
      }
      acc = acc ? combine(*acc, member_kind) : member_kind;
      if (*acc == NextChar::Unknown) return kNone;
    }
    return kNone;  // unterminated
  }

  // End of the atom starting at `pos` (not counting a quantifier), for
  // walking over alternatives; kNone when the pattern is beyond this
  // simple reading.
  std::size_t skip_atom(std::size_t pos, int depth) {
    const char c = p_[pos];
    if (c == '\\') {
      if (pos + 1 >= p_.size()) return kNone;
      // Tried first so that a long escape such as "\x{41}" is stepped over whole; the fallback
      // below assumes two characters.
      if (const auto literal = literal_escape(pos)) return literal->second;
      const char e = p_[pos + 1];
      // These can carry an argument or open a quoted run, so their end is not simply two
      // characters on.
      if (e == 'p' || e == 'P' || e == 'Q' || e == 'N' || e == 'g' || e == 'k' || e == 'o' || e == 'c') return kNone;
      return pos + 2;
    }
    if (c == '[') {
      std::size_t j = pos + 1;
      if (j < p_.size() && p_[j] == '^') ++j;
      if (j < p_.size() && p_[j] == ']') ++j;
      while (j < p_.size() && p_[j] != ']') {
        if (p_[j] == '\\') ++j;
        else if (p_[j] == '[' && j + 1 < p_.size() && p_[j + 1] == ':') return kNone;
        ++j;
      }
      return j < p_.size() ? j + 1 : kNone;
    }
    if (c == '(') {
      NextChar ignored;
      return group(pos, ignored, depth);
    }
    if (c == '{') {  // a quantifier {n}, {n,} or {n,m}; otherwise a literal '{'
      std::size_t j = pos + 1;
      const std::size_t digits = j;
      while (j < p_.size() && p_[j] >= '0' && p_[j] <= '9') ++j;
      if (j == digits) return pos + 1;
      if (j < p_.size() && p_[j] == ',') {
        ++j;
        while (j < p_.size() && p_[j] >= '0' && p_[j] <= '9') ++j;
      }
      return j < p_.size() && p_[j] == '}' ? j + 1 : pos + 1;
    }
    if (c == '?' || c == '*' || c == '+') return pos + 1;  // a quantifier or its lazy/possessive mark
    return pos + decode_utf8(p_, pos).size;
  }

  // A group at `pos`: its kind is what every alternative starts with.
  std::size_t group(std::size_t pos, NextChar& kind, int depth) {
    std::size_t j = pos + 1;
    if (j < p_.size() && p_[j] == '?') {
      ++j;
      if (j < p_.size() && p_[j] == ':') {
        ++j;
      } else if (j < p_.size() && (p_[j] == '<' || p_[j] == '\'' || p_[j] == 'P')) {
        if (p_[j] == 'P') ++j;
        if (j >= p_.size() || (p_[j] != '<' && p_[j] != '\'')) return kNone;
        const char close = p_[j] == '<' ? '>' : '\'';
        // A look-behind consumes nothing, so its content says nothing about the next character.
        if (j + 1 < p_.size() && (p_[j + 1] == '=' || p_[j + 1] == '!')) return kNone;  // look-behind
        const std::size_t end = p_.find(close, j + 1);
        if (end == kNone) return kNone;
        j = end + 1;
      } else {
        // Scoped flags such as (?i:...); anything else is not analysed.
        const std::size_t flags = j;
        while (j < p_.size() && (p_[j] == 'i' || p_[j] == 'm' || p_[j] == 's' || p_[j] == 'U' || p_[j] == 'n' || p_[j] == '-'))
          ++j;
        if (j == flags || j >= p_.size() || p_[j] != ':') return kNone;
        ++j;
      }
    } else if (j < p_.size() && p_[j] == '*') {
      return kNone;
    }
    std::optional<NextChar> acc;
    std::size_t alternative = j;
    while (true) {
      if (j >= p_.size()) return kNone;
      if (p_[j] == '|' || p_[j] == ')') {
        // An empty alternative lets whatever follows the group come first, so it counts as
        // Unknown. "(?:\d+|[a-z])" combines Word with Word and stays Word, while "(?:a|-)" becomes
        // Unknown.
        const NextChar first = j == alternative ? NextChar::Unknown : next_char(alternative, depth + 1);
        acc = acc ? combine(*acc, first) : first;
        if (p_[j] == ')') {
          kind = *acc;
          return j + 1;
        }
        alternative = ++j;
        continue;
      }
      j = skip_atom(j, depth + 1);
      if (j == kNone) return kNone;
    }
  }

  std::string_view p_;
};

}  // namespace

NextChar classify_next_char(std::string_view pattern, std::size_t pos) { return Shape(pattern).next_char(pos); }

}  // namespace quorvel::text::detail
