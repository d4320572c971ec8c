#include "regex_dialect.hpp"

#include <cctype>
#include <string>

#include "regex_shape.hpp"

namespace quorvel::text::detail {
namespace {

// The rewritten forms. Built on first use rather than as namespace-scope
// strings, so that a pattern compiled while another component's statics are
// being initialised never sees them empty.
struct Forms {
  std::string word = "[" + std::string(kWordClassBody) + "]";
  std::string non_word = "[^" + std::string(kWordClassBody) + "]";

  // \b and \B, written with look-behinds and negative look-aheads only
  // ("next is a word character" as "next is neither a non-word character
  // nor the end"): PCRE2 looks past such assertions when it works out which
  // characters can start a match, and skips ahead by them.
  std::string after_word = "(?<=" + word + ")";
  std::string not_after_word = "(?<!" + word + ")";
  std::string before_word = "(?!" + non_word + "|\\z)";
  std::string not_before_word = "(?!" + word + ")";
  std::string boundary = "(?:" + after_word + not_before_word + "|" + not_after_word + before_word + ")";
  std::string non_boundary = "(?:" + after_word + before_word + "|" + not_after_word + not_before_word + ")";

  // Outside classes \w, \d and \s take their ASCII members first and the
  // property only behind a non-ASCII look-ahead: the same set, but PCRE2 can
  // tell from the first byte where a match may start and skip the rest,
  // which makes a pattern that starts with \d several times faster.
  std::string fast_word = "(?:[A-Za-z0-9_]|(?=[^\\x00-\\x7F])" + word + ")";
  std::string fast_digit = R"((?:[0-9]|(?=[^\x00-\x7F])\p{Nd}))";
  std::string fast_space = R"((?:[\t-\r ]|(?=[^\x00-\x7F])\p{White_Space}))";
};

const Forms& forms() {
  static const Forms f;
  return f;
}

// Inside classes the shorthands become property escapes.
constexpr std::string_view kDigit = R"(\p{Nd})";
constexpr std::string_view kNonDigit = R"(\P{Nd})";
constexpr std::string_view kSpace = R"(\p{White_Space})";
constexpr std::string_view kNonSpace = R"(\P{White_Space})";

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// (?x) makes white space and # comments meaningless, which the look-ahead
// of the \b shortening does not follow: such patterns keep the full form.
bool has_extended_flag(std::string_view p) {
  for (std::size_t i = p.find("(?"); i != std::string_view::npos; i = p.find("(?", i + 1)) {
    for (std::size_t j = i + 2; j < p.size() && (std::isalpha(static_cast<unsigned char>(p[j])) || p[j] == '-' || p[j] == '^'); ++j)
      if (p[j] == 'x') return true;
  }
  return p.find("(*") != std::string_view::npos;
}

class Translator {
 public:
  Translator(std::string_view pattern, PatternSource source, bool optimise)
      : p_(pattern),
        user_(source == PatternSource::User),
        optimise_(optimise && !has_extended_flag(pattern)),
        wide_blanks_(source == PatternSource::Builtin && !has_extended_flag(pattern)) {}

  std::expected<TranslatedPattern, RegexError> run() {
    while (i_ < p_.size()) {
      const char c = p_[i_];
      if (c == '\\') {
        if (!escape_outside_class()) return std::unexpected(error_);
      } else if (c == '[') {
        if (!character_class()) return std::unexpected(error_);
      } else if (c == '(') {
        if (!group_opening()) return std::unexpected(error_);
      } else if (c == ' ' && wide_blanks_) {
        emit(wide_blank_class(), i_);
        ++i_;
      } else {
        emit(std::string_view(&p_[i_], 1), i_);
        ++i_;
      }
    }
    return std::move(out_);
  }

 private:
  static std::string wide_blank_class() { return "[ " + std::string(kWideBlanks) + "]"; }

  void emit(std::string_view s, std::size_t from) {
    out_.pcre2.append(s);
    out_.origin.insert(out_.origin.end(), s.size(), from);
  }

  // \b or \B before the piece at `next`: when that piece always starts with
  // a word character (or never does), only the character before matters.
  std::string boundary(bool word_boundary, std::size_t next) const {
    const NextChar kind = optimise_ ? classify_next_char(p_, next) : NextChar::Unknown;
    const Forms& f = forms();
    if (kind == NextChar::Unknown) return word_boundary ? f.boundary : f.non_boundary;
    const bool next_is_word = kind == NextChar::Word;
    return next_is_word == word_boundary ? f.not_after_word : f.after_word;
  }

  bool fail(RegexErrc code, std::string what, std::size_t at) {
    error_ = RegexError{code, what + " at offset " + std::to_string(at)};
    return false;
  }

  bool unsupported(std::string_view what, std::size_t at) {
    return fail(RegexErrc::UnsupportedSyntax, std::string(what) + " is not supported in rules", at);
  }

  // \uXXXX, \u{X...}, \UXXXXXXXX, \U{X...} at i_ (pointing at the backslash):
  // appends the equivalent \x{...} to `into`.
  bool unicode_escape(std::string& into) {
    const std::size_t at = i_;
    const bool big = p_[i_ + 1] == 'U';
    std::size_t j = i_ + 2;
    std::string hex;
    if (j < p_.size() && p_[j] == '{') {
      ++j;
      while (j < p_.size() && is_hex(p_[j])) hex.push_back(p_[j++]);
      if (j >= p_.size() || p_[j] != '}' || hex.empty() || hex.size() > 8)
        return fail(RegexErrc::InvalidPattern, "malformed \\u{...} escape", at);
      ++j;
    } else {
      const std::size_t want = big ? 8 : 4;
      while (j < p_.size() && hex.size() < want && is_hex(p_[j])) hex.push_back(p_[j++]);
      if (hex.size() != want) return fail(RegexErrc::InvalidPattern, "malformed \\u escape", at);
    }
    into += "\\x{" + hex + "}";
    i_ = j;
    return true;
  }

  // A \Q...\E run of a trusted pattern: copied as it stands.
  void quoted_run(std::string& into) {
    const std::size_t end = p_.find("\\E", i_ + 2);
    const std::size_t stop = end == std::string_view::npos ? p_.size() : end + 2;
    into.append(p_.substr(i_, stop - i_));
    i_ = stop;
  }

  // Escapes PCRE2 knows but the dialect has not: refused in user patterns.
  bool check_user_escape(char e) {
    if (!user_) return true;
    switch (e) {
      case 'C': return unsupported("\\C", i_);
      case 'K': return unsupported("\\K", i_);
      case 'Q':
      case 'E': return unsupported("\\Q...\\E quoting", i_);
      case 'g':
      case 'k': return unsupported("a back-reference", i_);
      case 'G': return unsupported("\\G", i_);
      default: break;
    }
    if (e >= '1' && e <= '9') return unsupported("a back-reference", i_);
    return true;
  }

  bool escape_outside_class() {
    const std::size_t at = i_;
    if (i_ + 1 >= p_.size()) {  // a trailing backslash: PCRE2 reports it
      emit("\\", at);
      ++i_;
      return true;
    }
    const char e = p_[i_ + 1];
    if (!check_user_escape(e)) return false;
    switch (e) {
      case 'w': emit(forms().fast_word, at); break;
      case 'W': emit(forms().non_word, at); break;
      case 'd': emit(forms().fast_digit, at); break;
      case 'D': emit(kNonDigit, at); break;
      case 's': emit(forms().fast_space, at); break;
      case 'S': emit(kNonSpace, at); break;
      case 'b':
      case 'B': emit(boundary(e == 'b', i_ + 2), at); break;
      case ' ':
        if (wide_blanks_) {
          emit(wide_blank_class(), at);
        } else {
          emit(p_.substr(i_, 2), at);
        }
        break;
      case 'u':
      case 'U': {
        std::string s;
        if (!unicode_escape(s)) return false;
        emit(s, at);
        return true;
      }
      case 'Q': {
        std::string s;
        quoted_run(s);
        emit(s, at);
        return true;
      }
      default: emit(p_.substr(i_, 2), at); break;
    }
    i_ += 2;
    return true;
  }

  // A bracketed class at i_. Shorthands inside it become property escapes;
  // \W has no such escape (it is the complement of a union), so a class
  // holding it is rewritten as an alternation or a guarded word class.
  bool character_class() {
    const std::size_t at = i_;
    std::size_t j = i_ + 1;
    bool negated = false;
    if (j < p_.size() && p_[j] == '^') {
      negated = true;
      ++j;
    }
    std::string body;
    bool has_non_word = false;
    if (j < p_.size() && p_[j] == ']') {  // a leading ] is a literal
      body.push_back(']');
      ++j;
    }
    const std::size_t body_start = j;
    bool has_blank = false;
    bool closed = false;
    while (j < p_.size()) {
      const char c = p_[j];
      if (c == ']') {
        closed = true;
        ++j;
        break;
      }
      if (c == '[' && j + 1 < p_.size() && p_[j + 1] == ':') {  // [:alpha:]
        const std::size_t end = p_.find(":]", j + 2);
        if (end != std::string_view::npos) {
          body.append(p_.substr(j, end + 2 - j));
          j = end + 2;
          continue;
        }
      }
      if (c == '\\' && j + 1 < p_.size()) {
        const char e = p_[j + 1];
        i_ = j;
        if (!check_user_escape(e)) return false;
        switch (e) {
          case 'w': body.append(kWordClassBody); break;
          case 'W': has_non_word = true; break;
          case 'd': body.append(kDigit); break;
          case 'D': body.append(kNonDigit); break;
          case 's': body.append(kSpace); break;
          case 'S': body.append(kNonSpace); break;
          case 'u':
          case 'U':
            if (!unicode_escape(body)) return false;
            j = i_;
            continue;
          case 'Q':
            quoted_run(body);
            j = i_;
            continue;
          default: body.append(p_.substr(j, 2)); break;
        }
        j += 2;
        continue;
      }
      if (c == ' ' || (c == '\\' && j + 1 < p_.size() && p_[j + 1] == ' ')) {
        // A blank that ends a range ("[\t- ]") or starts one ("[ -~]") is
        // taken as written.
        const bool ends_range = j >= body_start + 2 && p_[j - 1] == '-';
        const std::size_t after = c == ' ' ? j + 1 : j + 2;
        const bool starts_range = after + 1 < p_.size() && p_[after] == '-' && p_[after + 1] != ']';
        if (!ends_range && !starts_range) has_blank = true;
      }
      body.push_back(c);
      ++j;
    }
    if (has_blank && wide_blanks_) {
      // In front of the members, after a leading literal "-" (which must
      // stay first to stay literal).
      const std::size_t lead = (body.starts_with(']') ? 1 : 0);
      const std::size_t at_member = lead + (body.compare(lead, 1, "-") == 0 ? 1 : 0);
      body.insert(at_member, kWideBlanks);
    }
    i_ = j;
    if (!closed) {  // unterminated: let PCRE2 report it where it stands
      emit((negated ? "[^" : "[") + body, at);
      return true;
    }
    if (!has_non_word) {
      emit((negated ? "[^" : "[") + body + "]", at);
    } else if (!negated) {
      emit(body.empty() ? forms().non_word : "(?:[" + body + "]|" + forms().non_word + ")", at);
    } else {
      // [^...\W]: a word character that is none of the others.
      emit(body.empty() ? forms().word : "(?:(?![" + body + "])" + forms().word + ")", at);
    }
    return true;
  }

  bool group_opening() {
    const std::size_t at = i_;
    const std::string_view rest = p_.substr(i_);
    if (rest.starts_with("(?#")) {  // a comment: copied through its ')'
      const std::size_t end = p_.find(')', i_);
      const std::size_t stop = end == std::string_view::npos ? p_.size() : end + 1;
      emit(p_.substr(i_, stop - i_), at);
      i_ = stop;
      return true;
    }
    if (user_) {
      if (rest.starts_with("(*")) return unsupported("a (*VERB)", at);
      if (rest.starts_with("(?=") || rest.starts_with("(?!") || rest.starts_with("(?<=") || rest.starts_with("(?<!") ||
          rest.starts_with("(?*") || rest.starts_with("(?<*"))
        return unsupported("look-around", at);
      if (rest.starts_with("(?>")) return unsupported("an atomic group", at);
      if (rest.starts_with("(?(")) return unsupported("a conditional group", at);
      if (rest.starts_with("(?C")) return unsupported("a callout", at);
      if (rest.starts_with("(?|")) return unsupported("a branch-reset group", at);
      if (rest.starts_with("(?P=") || rest.starts_with("(?P>")) return unsupported("a back-reference", at);
      if (rest.size() >= 3 && rest[1] == '?' &&
          (rest[2] == 'R' || rest[2] == '&' || (rest[2] >= '0' && rest[2] <= '9') ||
           ((rest[2] == '+' || rest[2] == '-') && rest.size() >= 4 && rest[3] >= '0' && rest[3] <= '9')))
        return unsupported("recursion", at);
    }
    emit("(", at);
    ++i_;
    return true;
  }

  std::string_view p_;
  bool user_;
  bool optimise_;
  bool wide_blanks_;
  std::size_t i_ = 0;
  TranslatedPattern out_;
  RegexError error_{RegexErrc::Internal, {}};
};

}  // namespace

std::size_t TranslatedPattern::original_offset(std::size_t pcre2_offset) const noexcept {
  if (pcre2_offset >= origin.size()) return original_size;
  return origin[pcre2_offset];
}

std::expected<TranslatedPattern, RegexError> translate_pattern(std::string_view pattern, PatternSource source,
                                                              BoundaryForm form) {
  auto out = Translator(pattern, source, form == BoundaryForm::Shortest).run();
  if (out) out->original_size = pattern.size();
  return out;
}

}  // namespace quorvel::text::detail
