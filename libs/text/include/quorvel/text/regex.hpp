// Regular expressions in Quorvel's pattern dialect, over PCRE2 with JIT.
//
// The dialect (what every built-in pattern and every user rule means):
//  - \d \w \s \b (and \D \W \S \B) are Unicode-aware: \d any decimal digit,
//    \w Alphabetic + marks + decimal digits + connector punctuation + joiners,
//    \s White_Space, \b the boundary between \w and not-\w.
//  - (?i) (?m) (?im) and scoped groups such as (?i:van|den); case-insensitive
//    matching uses Unicode simple case folding (é matches É).
//  - [À-Ÿ] is a code-point range. `.` matches anything but LF.
//  - Without (?m), ^ and $ match only at the very start and end of the
//    searched text; with it, only LF ends a line (CR is an ordinary char).
//  - Leftmost-first alternation, lazy repetition; no look-around, no
//    back-references (built-in patterns never use them; user patterns that
//    do are refused).
//
// Usage:
//   constinit const LazyRegex DOTTED_RE{R"(\b\d{2}\.\d{2}\b)"};   // compiled on first use
//   Subject text(input);                       // validates UTF-8 once
//   auto ms = DOTTED_RE->find_all(text);       // std::expected<std::vector<Match>, RegexError>
//   if (!ms) return std::unexpected(...);      // a limit hit is an error, never "no match"
//   for (const Match& m : *ms) use(m.start(), m.end(), m.group(1));
//
// A Regex is immutable after compilation and shared read-only between
// threads. Searching never fails silently: PCRE2's match, heap and JIT-stack
// limits come back as RegexError. Text that is not valid UTF-8 is searched
// run by run between the invalid bytes, so a stray byte never hides the
// matches on either side of it; an invalid byte is neither a line start
// for ^ nor a line end for $, and counts as a non-word character for \b.
#pragma once

#include <atomic>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::text {

enum class RegexErrc {
  InvalidPattern,     // the pattern does not compile
  UnsupportedSyntax,  // outside the dialect (look-around, back-reference, ...)
  MatchLimit,         // the match step limit was hit
  HeapLimit,          // the backtracking memory limit was hit
  JitStackLimit,      // the JIT stack was exhausted
  JitUnavailable,     // JIT compilation failed
  Internal,           // any other PCRE2 failure
};

struct RegexError {
  RegexErrc code;
  // For compile errors: PCRE2's message and the offset in the pattern. For
  // search errors: which limit was hit. Never contains searched text.
  std::string detail;

  [[nodiscard]] const std::string& message() const noexcept { return detail; }
};

struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  [[nodiscard]] std::size_t size() const noexcept { return end - start; }
  [[nodiscard]] bool empty() const noexcept { return start == end; }
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// One match: byte offsets into the Subject's text. Group 0 is the whole match;
// a group that did not take part is nullopt.
class Match {
 public:
  Match() = default;
  explicit Match(std::vector<std::optional<ByteRange>> groups) : groups_(std::move(groups)) {}

  [[nodiscard]] std::size_t start() const noexcept { return groups_[0]->start; }
  [[nodiscard]] std::size_t end() const noexcept { return groups_[0]->end; }
  [[nodiscard]] ByteRange range() const noexcept { return *groups_[0]; }
  [[nodiscard]] std::optional<ByteRange> group(std::size_t i) const noexcept {
    return i < groups_.size() ? groups_[i] : std::nullopt;
  }
  [[nodiscard]] std::size_t group_count() const noexcept { return groups_.size(); }
  // Text of group i (empty when it did not take part).
  [[nodiscard]] std::string_view str(std::string_view text, std::size_t i = 0) const noexcept {
    auto g = group(i);
    return g ? text.substr(g->start, g->size()) : std::string_view{};
  }

 private:
  std::vector<std::optional<ByteRange>> groups_;
};

// A text to search, with its UTF-8 validity checked once. Holds a view: the
// text must outlive it. To search a sub-range as if it were the whole text
// (so that ^, $ and \b see its ends), make a Subject of the sub-range and add
// its start to the offsets.
class Subject {
 public:
  explicit Subject(std::string_view text);

  [[nodiscard]] std::string_view text() const noexcept { return text_; }
  [[nodiscard]] bool valid_utf8() const noexcept { return valid_runs_.size() == 1 && valid_runs_[0].start == 0 && valid_runs_[0].end == text_.size(); }
  // The maximal runs of valid UTF-8 (the whole text when it is valid).
  [[nodiscard]] const std::vector<ByteRange>& valid_runs() const noexcept { return valid_runs_; }

 private:
  std::string_view text_;
  std::vector<ByteRange> valid_runs_;
};

class Regex {
 public:
  // A trusted pattern (built-in or made by our code, such as escaped names).
  static std::expected<Regex, RegexError> compile(std::string_view pattern);
  // A pattern the user typed: only the dialect is accepted (look-around,
  // back-references, recursion, callouts, verbs, \C, \K are refused with
  // UnsupportedSyntax), and matching runs under tighter limits.
  static std::expected<Regex, RegexError> compile_user(std::string_view pattern);
  // A built-in pattern compiled once: panics with `panic_message` if it does
  // not compile (broken built-in data is a programming error). Returns a
  // reference to a process-wide instance keyed by the pattern text; hold it
  // in a LazyRegex (below) or a function-local static. In a built-in
  // pattern a space, written alone or inside a bracketed class (not as a
  // range end), also matches the no-break space U+00A0, the figure space
  // U+2007 and the narrow no-break space U+202F, which word processors put
  // inside numbers and between names.
  static const Regex& builtin(std::string_view pattern, std::string_view panic_message);

  // First match starting at or after byte `start` (the text before `start`
  // is still context for \b and ^).
  [[nodiscard]] std::expected<std::optional<Match>, RegexError> find_at(const Subject& subject, std::size_t start = 0) const;
  // Successive non-overlapping matches from left to right; an empty match
  // is reported once and the search steps over one character after it (an
  // empty match right where the previous match ended is not reported).
  [[nodiscard]] std::expected<std::vector<Match>, RegexError> find_all(const Subject& subject) const;
  [[nodiscard]] std::expected<bool, RegexError> is_match(const Subject& subject) const;
  // Whole-text match: the match must span the entire subject.
  [[nodiscard]] std::expected<bool, RegexError> full_match(const Subject& subject) const;

  // Number of capture groups (not counting group 0).
  [[nodiscard]] std::size_t capture_count() const noexcept;
  [[nodiscard]] bool jit_active() const noexcept;
  [[nodiscard]] const std::string& pattern() const noexcept;

  struct Impl;

 private:
  explicit Regex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

// A built-in pattern compiled on first use, then shared read-only by every
// thread (the instance of Regex::builtin for its text). Constant-initialised,
// so it can be declared at namespace scope and used from anywhere, static
// initialisers included:
//
//   constinit const text::LazyRegex NISS_BARE_RE{R"(\b\d{11}\b)"};
//   auto matches = NISS_BARE_RE->find_all(subject);
//
// A pattern assembled from shared pieces names a function that builds it:
//
//   constinit const text::LazyRegex IPV4_RE{[] { return R"(\b)" + std::string(kIpv4Form) + R"(\b)"; }};
//
// A pattern that does not compile panics on first use (broken built-in data
// is a programming error); the tests compile every built-in pattern.
class LazyRegex {
 public:
  explicit constexpr LazyRegex(std::string_view pattern) noexcept : pattern_(pattern) {}
  explicit constexpr LazyRegex(std::string (*build)()) noexcept : build_(build) {}
  LazyRegex(const LazyRegex&) = delete;
  LazyRegex& operator=(const LazyRegex&) = delete;

  [[nodiscard]] const Regex& get() const;
  const Regex& operator*() const { return get(); }
  const Regex* operator->() const { return &get(); }

 private:
  std::string_view pattern_;
  std::string (*build_)() = nullptr;
  mutable std::atomic<const Regex*> compiled_{nullptr};
};

// Escapes every character that has a meaning in the dialect, so the result
// matches `literal` exactly (no \Q...\E: our own escaping).
std::string escape_literal(std::string_view literal);

}  // namespace quorvel::text
